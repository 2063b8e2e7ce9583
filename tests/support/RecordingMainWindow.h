#pragma once

#include "core/database/KOVRAMainWindow.h"

#include <QStringList>

// A main window that only records what the database object asks of it, in order.
class RecordingMainWindow : public KOVRAMainWindow
{
public:
    void SetLoading(bool v) override { calls << QStringLiteral("Loading=%1").arg(flag(v)); }
    void Init(KOVRADatabase *) override { calls << QStringLiteral("Init"); }
    void InitDBT(qint32 w) override { calls << QStringLiteral("InitDBT(%1)").arg(w); }
    void SetCaption(const QString &c) override
    {
        calls << QStringLiteral("Caption=") + c;
        captions << c;
    }
    void SetHeight(qint32 v) override { calls << QStringLiteral("Height=%1").arg(v); }
    void SetWidth(qint32 v) override { calls << QStringLiteral("Width=%1").arg(v); }
    void SetWindowState(qint32 v) override { calls << QStringLiteral("State=%1").arg(v); }
    void SetDatabaseTreeVisible(bool v) override { calls << QStringLiteral("DBTVisible=%1").arg(flag(v)); }
    void SetExtraPanelVisible(bool v) override { calls << QStringLiteral("ExtraVisible=%1").arg(flag(v)); }
    void SetVisible(bool v) override
    {
        calls << QStringLiteral("Visible=%1").arg(flag(v));
        visible = v;
    }
    void CheckProjectSyncInfo() override { calls << QStringLiteral("CheckSync"); }

    QStringList calls;
    QStringList captions;
    bool visible = false;

private:
    static QString flag(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }
};
