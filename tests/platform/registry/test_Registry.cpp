#include "platform/base/KovraError.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryFile.h"
#include "support/QtPrinters.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

constexpr qint32 HKCU = Registry::HKEY_CURRENT_USER;
const QString kKey = QStringLiteral("Software\\Zenquil");

class RegistryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_file = std::make_shared<RegistryFile>(m_dir.path() + QStringLiteral("/registry.json"));
        m_registry = std::make_unique<Registry>(m_file);
    }

    // Puts a value of any type, as another program could have stored it.
    void putRaw(const QString &key, RegistryNode::Value value)
    {
        ASSERT_TRUE(m_file->update([&](RegistryNode &root) {
            root.ensure(RegistryNode::splitPath(key)).setValue(value);
            return true;
        }));
    }
    void write(const QString &key, const QString &name, const QString &data)
    {
        ASSERT_TRUE(m_registry->WriteValue(HKCU, key, name, data));
    }
    QStringList valueNames(const QString &key)
    {
        QStringList names;
        const auto values = m_registry->GetAllValues(HKCU, key);
        for (const auto &v : *values)
            names.append(v->Name());
        return names;
    }

    QTemporaryDir m_dir;
    std::shared_ptr<RegistryFile> m_file;
    std::unique_ptr<Registry> m_registry;
};

TEST_F(RegistryTest, AMissingKeyReadsAsAnEmptyRecord)
{
    const auto key = m_registry->GetKeyData(HKCU, QStringLiteral("Software\\Nobody"));
    ASSERT_TRUE(key);
    EXPECT_EQ(key->Values().Count(), 0);
    EXPECT_EQ(key->SubKeys().Count(), 0);
    EXPECT_EQ(key->GetValueData(QStringLiteral("WinHeight")), QString());
    EXPECT_FALSE(m_registry->KeyExists(HKCU, QStringLiteral("Software\\Nobody")));
    EXPECT_EQ(m_registry->GetAllSubKeys(HKCU, QStringLiteral("Software\\Nobody"))->Count(), 0);
}

TEST_F(RegistryTest, WritingCreatesTheKeyAndEveryKeyAboveIt)
{
    EXPECT_TRUE(m_registry->WriteValue(HKCU, QStringLiteral("Software\\Zenquil\\3"), QStringLiteral("PrjName"),
                                       QStringLiteral("P")));
    EXPECT_TRUE(m_registry->KeyExists(HKCU, QStringLiteral("Software")));
    EXPECT_TRUE(m_registry->KeyExists(HKCU, kKey));
    EXPECT_TRUE(m_registry->KeyExists(HKCU, QStringLiteral("software\\ZENQUIL\\3"))) << "key names ignore case";
    EXPECT_EQ(m_registry->GetValue(HKCU, QStringLiteral("Software\\Zenquil\\3"), QStringLiteral("PrjName")),
              QStringLiteral("P"));
}

TEST_F(RegistryTest, ValueNamesAreMatchedExactly)
{
    write(kKey, QStringLiteral("winheight"), QStringLiteral("9000"));
    EXPECT_EQ(m_registry->GetKeyData(HKCU, kKey)->GetValueData(QStringLiteral("WinHeight")), QString());
    EXPECT_FALSE(m_registry->KeyValueExists(HKCU, kKey, QStringLiteral("WinHeight")));
    EXPECT_EQ(m_registry->GetValue(HKCU, kKey, QStringLiteral("WinHeight")), QString());
    EXPECT_TRUE(m_registry->KeyValueExists(HKCU, kKey, QStringLiteral("winheight")));
    EXPECT_FALSE(m_registry->GetAllValues(HKCU, kKey)->IsValidItem(QStringLiteral("WINHEIGHT")));
}

TEST_F(RegistryTest, RewritingAValueReplacesItInPlaceUnderTheNewSpelling)
{
    write(kKey, QStringLiteral("A"), QStringLiteral("1"));
    write(kKey, QStringLiteral("winheight"), QStringLiteral("9000"));
    write(kKey, QStringLiteral("Z"), QStringLiteral("3"));
    write(kKey, QStringLiteral("WinHeight"), QStringLiteral("8000"));
    EXPECT_EQ(valueNames(kKey), (QStringList{QStringLiteral("A"), QStringLiteral("WinHeight"), QStringLiteral("Z")}));
    EXPECT_EQ(m_registry->GetValue(HKCU, kKey, QStringLiteral("WinHeight")), QStringLiteral("8000"));
}

TEST_F(RegistryTest, TheUnnamedValueIsListedAsDefaultButAskedForByTheEmptyName)
{
    write(kKey, QString(), QStringLiteral("unnamed"));
    EXPECT_EQ(valueNames(kKey), QStringList{QStringLiteral("(Default)")});
    EXPECT_EQ(m_registry->GetKeyData(HKCU, kKey)->GetValueData(QStringLiteral("(Default)")), QStringLiteral("unnamed"));
    EXPECT_EQ(m_registry->GetValue(HKCU, kKey, QString()), QStringLiteral("unnamed"));
    EXPECT_EQ(m_registry->GetValue(HKCU, kKey, QStringLiteral("(Default)")), QString());
}

TEST_F(RegistryTest, ValuesAreDecodedByType)
{
    struct Case
    {
        RegistryNode::Value value;
        QString dataType;
        QString dataValue;
    };
    const Case cases[] = {
        {{QStringLiteral("Text"), RegistryNode::REG_SZ, QStringLiteral("abc"), {}},
         QStringLiteral("1"),
         QStringLiteral("abc")},
        {{QStringLiteral("Bytes"), RegistryNode::REG_BINARY, {}, QByteArray("\x0A\x1F", 2)},
         QStringLiteral("3"),
         QStringLiteral("0A 1F")},
        {{QStringLiteral("NoBytes"), RegistryNode::REG_BINARY, {}, {}}, QStringLiteral("3"), QString()},
        {{QStringLiteral("Number"), RegistryNode::REG_DWORD, {}, QByteArray("\x01\0\0\0", 4)},
         QStringLiteral("4"),
         QString()},
        {{QStringLiteral("Expand"), RegistryNode::REG_EXPAND_SZ, QStringLiteral("%HOME%"), {}},
         QStringLiteral("2"),
         QString()},
        {{QStringLiteral("Empty"), RegistryNode::REG_SZ, QString(), {}}, QStringLiteral("1"), QString()},
    };
    for (const Case &c : cases)
        putRaw(kKey, c.value);
    const auto values = m_registry->GetAllValues(HKCU, kKey);
    ASSERT_EQ(values->Count(), int(std::size(cases)));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value.name.toStdString());
        const auto v = values->Item(c.value.name);
        ASSERT_TRUE(v);
        EXPECT_EQ(v->DataType(), c.dataType);
        EXPECT_EQ(v->DataValue(), c.dataValue);
        EXPECT_EQ(m_registry->GetValue(HKCU, kKey, c.value.name), c.dataValue);
    }
}

TEST_F(RegistryTest, TextsAreStoredWithoutATerminatingNul)
{
    write(kKey, QStringLiteral("Empty"), QString());
    write(kKey, QStringLiteral("Nul"), QStringLiteral("abc") + QChar(0));
    write(kKey, QStringLiteral("Inner"), QStringLiteral("a") + QChar(0) + QStringLiteral("b"));
    EXPECT_TRUE(m_registry->KeyValueExists(HKCU, kKey, QStringLiteral("Empty")));
    EXPECT_EQ(m_registry->GetValue(HKCU, kKey, QStringLiteral("Empty")), QString());
    EXPECT_EQ(m_registry->GetValue(HKCU, kKey, QStringLiteral("Nul")), QStringLiteral("abc"));
    EXPECT_EQ(m_registry->GetValue(HKCU, kKey, QStringLiteral("Inner")).size(), 3);
    EXPECT_EQ(m_registry->GetAllValues(HKCU, kKey)->Item(QStringLiteral("Nul"))->DataType(), QStringLiteral("1"));
}

TEST_F(RegistryTest, AKeyRecordNamesItself)
{
    struct Case
    {
        QString path, name;
    };
    const Case cases[] = {
        {QStringLiteral("Software\\Zenquil\\2"), QStringLiteral("2")},
        {QStringLiteral("Software"), QStringLiteral("Software")},
        {QString(), QString()},
        {QStringLiteral("   "), QString()},
        {QStringLiteral("Software\\Zenquil\\"), QString()},
    };
    for (const Case &c : cases) {
        const auto key = m_registry->GetKeyData(HKCU, c.path, false, false);
        EXPECT_EQ(key->Name(), c.name) << c.path.toStdString();
        EXPECT_EQ(key->Path(), c.path);
        EXPECT_EQ(key->Root(), HKCU);
        EXPECT_EQ(key->Key(), QStringLiteral("-2147483647\\") + c.path);
    }
}

TEST_F(RegistryTest, SubKeysAreReadToTheBottomWithValuesOnlyWhenAsked)
{
    write(kKey + QStringLiteral("\\2"), QStringLiteral("PrjName"), QStringLiteral("Two"));
    write(kKey + QStringLiteral("\\1"), QStringLiteral("PrjName"), QStringLiteral("One"));
    write(kKey + QStringLiteral("\\1\\Deep"), QStringLiteral("X"), QStringLiteral("x"));
    write(kKey, QStringLiteral("WinHeight"), QStringLiteral("9000"));

    const auto withoutValues = m_registry->GetKeyData(HKCU, kKey, false, true);
    EXPECT_EQ(withoutValues->Values().Count(), 0);
    ASSERT_EQ(withoutValues->SubKeys().Count(), 2);
    for (const auto &sub : withoutValues->SubKeys())
        EXPECT_EQ(sub->Values().Count(), 0);

    const auto full = m_registry->GetKeyData(HKCU, kKey);
    EXPECT_EQ(full->GetValueData(QStringLiteral("WinHeight")), QStringLiteral("9000"));
    const auto one = full->SubKeys().Item(QStringLiteral("-2147483647\\Software\\Zenquil\\1"));
    EXPECT_EQ(one->GetValueData(QStringLiteral("PrjName")), QStringLiteral("One"));
    const auto deep = one->SubKeys().Item(QStringLiteral("-2147483647\\Software\\Zenquil\\1\\Deep"));
    EXPECT_EQ(deep->GetValueData(QStringLiteral("X")), QStringLiteral("x"));
    EXPECT_THROW(full->SubKeys().Item(QStringLiteral("-2147483647\\Software\\Zenquil\\9")), KovraError);

    // One level only, values loaded.
    const auto shallow = m_registry->GetAllSubKeys(HKCU, kKey, true, false);
    ASSERT_EQ(shallow->Count(), 2);
    QStringList order;
    for (const auto &sub : *shallow) {
        order.append(sub->Name());
        EXPECT_EQ(sub->SubKeys().Count(), 0);
        EXPECT_EQ(sub->Values().Count(), 1);
    }
    EXPECT_EQ(order, (QStringList{QStringLiteral("1"), QStringLiteral("2")})) << "sub-keys enumerate by name";
}

TEST_F(RegistryTest, KeysAddedToAListReadTheSameFile)
{
    write(kKey + QStringLiteral("\\1"), QStringLiteral("PrjName"), QStringLiteral("One"));
    RegistryKeys keys(m_file);
    const auto &added = keys.Add(HKCU, kKey + QStringLiteral("\\1"), QStringLiteral("ignored"));
    EXPECT_EQ(added->Name(), QStringLiteral("1"));
    EXPECT_EQ(added->GetValueData(QStringLiteral("PrjName")), QStringLiteral("One"));
    EXPECT_EQ(keys.Count(), 1);
    EXPECT_EQ(keys.Item(added->Key()), added);
}

TEST_F(RegistryTest, DeleteKeyRemovesOnlyAKeyWithoutSubKeys)
{
    write(kKey + QStringLiteral("\\1"), QStringLiteral("PrjName"), QStringLiteral("One"));
    EXPECT_FALSE(m_registry->DeleteKey(HKCU, kKey)) << "a key with sub-keys stays";
    EXPECT_FALSE(m_registry->DeleteKey(HKCU, kKey + QStringLiteral("\\7"))) << "a missing key";
    EXPECT_FALSE(m_registry->DeleteKey(HKCU, QString())) << "the root";
    EXPECT_TRUE(m_registry->KeyExists(HKCU, kKey + QStringLiteral("\\1")));
    EXPECT_TRUE(m_registry->DeleteKey(HKCU, kKey + QStringLiteral("\\1")));
    EXPECT_FALSE(m_registry->KeyExists(HKCU, kKey + QStringLiteral("\\1")));
    EXPECT_TRUE(m_registry->DeleteKey(HKCU, kKey));
    EXPECT_TRUE(m_registry->KeyExists(HKCU, QStringLiteral("Software")));
}

TEST_F(RegistryTest, OtherRootsNeverOpen)
{
    constexpr qint32 HKLM = qint32(0x80000002u);
    EXPECT_FALSE(m_registry->WriteValue(HKLM, kKey, QStringLiteral("A"), QStringLiteral("1")));
    write(kKey, QStringLiteral("A"), QStringLiteral("1"));
    EXPECT_FALSE(m_registry->KeyExists(HKLM, kKey));
    EXPECT_EQ(m_registry->GetValue(HKLM, kKey, QStringLiteral("A")), QString());
    EXPECT_EQ(m_registry->GetKeyData(HKLM, kKey)->Values().Count(), 0);
    EXPECT_FALSE(m_registry->DeleteKey(HKLM, kKey));
}

TEST_F(RegistryTest, ABatchIsAppliedInOrderInOneWrite)
{
    write(kKey + QStringLiteral("\\1"), QStringLiteral("PrjName"), QStringLiteral("Old"));
    write(kKey + QStringLiteral("\\1\\Sub"), QStringLiteral("X"), QStringLiteral("x"));
    write(kKey + QStringLiteral("\\2"), QStringLiteral("Password"), QStringLiteral("secret"));

    RegistryBatch batch;
    batch.DeleteKeyTree(kKey + QStringLiteral("\\1"));
    batch.WriteValue(kKey + QStringLiteral("\\1"), QStringLiteral("PrjName"), QStringLiteral("New"));
    batch.DeleteValue(kKey + QStringLiteral("\\2"), QStringLiteral("password"));
    batch.DeleteKeyTree(kKey + QStringLiteral("\\9"));
    ASSERT_TRUE(m_registry->Apply(HKCU, batch));

    EXPECT_EQ(m_registry->GetValue(HKCU, kKey + QStringLiteral("\\1"), QStringLiteral("PrjName")),
              QStringLiteral("New"));
    EXPECT_FALSE(m_registry->KeyExists(HKCU, kKey + QStringLiteral("\\1\\Sub")));
    EXPECT_TRUE(m_registry->KeyExists(HKCU, kKey + QStringLiteral("\\2")));
    EXPECT_FALSE(m_registry->KeyValueExists(HKCU, kKey + QStringLiteral("\\2"), QStringLiteral("Password")));
}

TEST_F(RegistryTest, ABatchThatWouldDeleteTheRootChangesNothing)
{
    write(kKey, QStringLiteral("A"), QStringLiteral("1"));
    RegistryBatch batch;
    batch.WriteValue(kKey, QStringLiteral("A"), QStringLiteral("2"));
    batch.DeleteKeyTree(QString());
    EXPECT_FALSE(m_registry->Apply(HKCU, batch));
    EXPECT_EQ(m_registry->GetValue(HKCU, kKey, QStringLiteral("A")), QStringLiteral("1"));
}

} // namespace

// The writer refuses a key the reader could not read back, so the settings file (and every
// project in it) stays readable; no depth overflows the stack.
TEST_F(RegistryTest, KeysDeeperThanTheReaderReadsAreRefused)
{
    write(kKey, QStringLiteral("Project1"), QStringLiteral("kept"));
    auto path = [](int levels) {
        QStringList parts;
        for (int i = 0; i < levels; ++i)
            parts << QStringLiteral("k%1").arg(i);
        return parts.join(u'\\');
    };
    const QString deepest = path(RegistryNode::kMaxDepth);
    write(deepest, QStringLiteral("v"), QStringLiteral("deep"));
    EXPECT_EQ(Registry(m_file).GetValue(HKCU, deepest, QStringLiteral("v")), QStringLiteral("deep"));
    for (int levels : {RegistryNode::kMaxDepth + 1, 510, 100000}) {
        SCOPED_TRACE(levels);
        EXPECT_FALSE(m_registry->WriteValue(HKCU, path(levels), QStringLiteral("v"), QStringLiteral("x")));
        EXPECT_FALSE(m_file->update([&](RegistryNode &root) {
            root.ensure(RegistryNode::splitPath(deepest)).ensure({QStringLiteral("one more")});
            return true;
        }));
        EXPECT_FALSE(m_file->lastError().isEmpty());
    }
    EXPECT_EQ(Registry(m_file).GetValue(HKCU, kKey, QStringLiteral("Project1")), QStringLiteral("kept"));
    EXPECT_EQ(Registry(m_file).GetValue(HKCU, deepest, QStringLiteral("v")), QStringLiteral("deep"));
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("registry.json")});
}
