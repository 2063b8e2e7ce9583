#pragma once

#include "app/common/KOVRAChildWindow.h"

#include <QStringList>
#include <QWidget>

// An editor window for tests of the main window: answers the state flags it is given and records
// every command the main window calls on it.
class FakeEditor : public QWidget, public KOVRAChildWindow
{
public:
    explicit FakeEditor(const QString &caption) { setWindowTitle(caption); }

    QWidget *widget() override { return this; }
    ChildFormType FormType() const override { return ChildFormType::ObjectTextEditor; }
    QString ObjectTag() const override { return QStringLiteral("StoredProcedure"); }
    QString ObjectKey() const override { return QStringLiteral("I1"); }
    QString CurrentIcon() const override { return QStringLiteral("STOREDPROCEDURE:CHECKEDOUT"); }
    QString OpenFileText() const override { return openText; }
    QString SaveFileText() const override { return saveText; }
    void RefreshCaption() override { calls << QStringLiteral("RefreshCaption"); }
    bool CloseItem(CloseMode) override { return close(); }

    bool CanUndo() const override { return flags.contains(QStringLiteral("Undo")); }
    bool CanCopy() const override { return flags.contains(QStringLiteral("Copy")); }
    bool CanOpenFile() const override { return flags.contains(QStringLiteral("OpenFile")); }
    bool CanDescription() const override { return flags.contains(QStringLiteral("Description")); }
    bool CanTestSQL() const override { return flags.contains(QStringLiteral("TestSQL")); }
    bool CanCheckOut() const override { return flags.contains(QStringLiteral("CheckOut")); }

    void Undo() override { calls << QStringLiteral("Undo"); }
    void CopyText() override { calls << QStringLiteral("CopyText"); }
    void OpenText() override { calls << QStringLiteral("OpenText"); }
    void ChangeDescription() override { calls << QStringLiteral("ChangeDescription"); }
    void TestItem() override { calls << QStringLiteral("TestItem"); }
    void CheckOut() override { calls << QStringLiteral("CheckOut"); }
    void SetFocusOfChild() override { calls << QStringLiteral("SetFocusOfChild"); }
    void RefreshStatusBar() override { calls << QStringLiteral("RefreshStatusBar"); }

    QStringList flags;
    QStringList calls;
    QString openText = QStringLiteral("Open");
    QString saveText = QStringLiteral("Save");
};
