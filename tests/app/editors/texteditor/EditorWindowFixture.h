#pragma once

#include "app/editors/SQLTextEditor.h"
#include "app/editors/frmEditObjectText.h"
#include "app/routes/WindowRoutes.h"
#include "core/objects/ObjectOperationsFixture.h"
#include "support/RecordingMainServices.h"

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

// Runs answer on the modal window named objectName as soon as it shows. The test checks that it
// was answered: a window that never shows fails the test instead of hanging it.
class ModalAnswer
{
public:
    ModalAnswer(const QString &objectName, std::function<void(QWidget *)> answer)
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this, objectName, answer = std::move(answer)] {
            QWidget *w = QApplication::activeModalWidget();
            if (!w || w->objectName() != objectName || !w->isVisible())
                return;
            m_timer.stop();
            answered = true;
            answer(w);
        });
        m_timer.start();
    }
    bool answered = false;

private:
    QTimer m_timer;
};

// Clicks a button of a modal window.
inline void clickButton(QWidget *window, const char *name)
{
    auto *b = window->findChild<QAbstractButton *>(QString::fromLatin1(name));
    ASSERT_TRUE(b) << name;
    b->click();
}

// The object model's project on the embedded server and a temporary store, with the main window's
// services recorded and the editor windows opened through the program's own routes.
class EditorWindowFixture : public ObjectOperationsFixture
{
protected:
    void SetUp() override
    {
        ObjectOperationsFixture::SetUp();
        m_services = std::make_unique<RecordingMainServices>(m_db.get());
    }
    void TearDown() override
    {
        frmEditObjectText::SetFileChooser(nullptr);
        for (KOVRAChildWindow *w : m_services->addedChildren)
            delete w->widget();
        m_services.reset();
        ObjectOperationsFixture::TearDown();
    }

    frmEditObjectText *open(const std::shared_ptr<KOVRAObjectItem> &object)
    {
        return static_cast<frmEditObjectText *>(MakeWindowRoutes().OpenObject(*m_services, object));
    }
    frmEditObjectText *openNew(const QString &itemType, const QString &text)
    {
        return static_cast<frmEditObjectText *>(
            MakeWindowRoutes().NewObject(*m_services, m_db->NewItemOfType(itemType), text));
    }
    // Runs one of the window's store commands as the main window starts it and lets the event
    // loop turn until its jobs ended; true when they ended without telling the user anything (a
    // question, a refusal, an error).
    bool runToEnd(frmEditObjectText *w, void (frmEditObjectText::*command)())
    {
        const auto told = m_ui->messages().size();
        (w->*command)();
        if (!QTest::qWaitFor([w] { return !w->isStoreJobRunning(); }, 60000))
            return false;
        return m_ui->messages().size() == told;
    }
    bool checkOut(frmEditObjectText *w) { return runToEnd(w, &frmEditObjectText::CheckOut); }
    bool checkIn(frmEditObjectText *w) { return runToEnd(w, &frmEditObjectText::CheckIn); }
    bool getLatest(frmEditObjectText *w) { return runToEnd(w, &frmEditObjectText::GetLatestVersion); }

    // The item is checked out with its writable working copy, or not checked out with a read-only
    // one (never between), and nothing was told.
    void expectWholeCheckOut(const QString &item)
    {
        const QString holder = m_vss->CheckedOutBy(item);
        const QString workingFile = m_vss->GetItemFileName(item);
        // The owner's write bit, not isWritable: the tests may run as root, who may write anything.
        const bool writable =
            QFileInfo::exists(workingFile) && (QFile::permissions(workingFile) & QFileDevice::WriteOwner);
        if (holder.isEmpty())
            EXPECT_FALSE(writable) << "a working copy left writable without a check-out";
        else
            EXPECT_TRUE(writable) << "checked out without a writable working copy";
        EXPECT_TRUE(m_ui->messages().isEmpty()) << m_ui->lastMessage().text.toStdString();
    }

    // Replaces the text as the user would: an undoable edit that marks the text modified.
    static void typeText(frmEditObjectText *w, const QString &text) { w->editor()->ReplaceAllText(text); }

    std::unique_ptr<RecordingMainServices> m_services;
};
