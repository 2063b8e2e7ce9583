#pragma once

#include "core/common/ScreenMetrics.h"
#include "core/database/KOVRADatabase.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryFile.h"
#include "platform/secrets/MemorySecretStore.h"
#include "support/ScriptedUserInterface.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

// A database object on a temporary registry file, an in-memory secret store and a temporary
// side-file folder, with a 1920 x 1080 screen at 15 twips per pixel.
class DatabaseFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ScreenMetrics::install(std::make_unique<FixedScreenMetrics>(1920, 1080, 15, 15));
        m_db = makeDatabase(QStringLiteral("registry.json"));
    }
    void TearDown() override { ScreenMetrics::install(nullptr); }

    std::unique_ptr<KOVRADatabase> makeDatabase(const QString &registryName)
    {
        m_registryPath = m_dir.path() + QLatin1Char('/') + registryName;
        m_registryFile = std::make_shared<RegistryFile>(m_registryPath);
        return std::make_unique<KOVRADatabase>(m_registryFile, m_secrets, userFolder());
    }
    QString userFolder() const { return m_dir.path() + QStringLiteral("/data/kovra/tester"); }

    // Stores a setting text as another program could have.
    void store(const QString &valueName, const QString &text)
    {
        ASSERT_TRUE(Registry(m_registryFile)
                        .WriteValue(Registry::HKEY_CURRENT_USER, QStringLiteral("Software\\Zenquil"), valueName, text));
    }
    QString stored(const QString &valueName) const
    {
        return Registry(m_registryFile)
            .GetValue(Registry::HKEY_CURRENT_USER, QStringLiteral("Software\\Zenquil"), valueName);
    }
    bool isStored(const QString &valueName) const
    {
        return Registry(m_registryFile)
            .KeyValueExists(Registry::HKEY_CURRENT_USER, QStringLiteral("Software\\Zenquil"), valueName);
    }

    ScopedScriptedUI m_ui;
    QTemporaryDir m_dir;
    QString m_registryPath;
    std::shared_ptr<RegistryFile> m_registryFile;
    std::shared_ptr<MemorySecretStore> m_secrets = std::make_shared<MemorySecretStore>();
    std::unique_ptr<KOVRADatabase> m_db;
};
