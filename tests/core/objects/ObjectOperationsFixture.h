#pragma once

#include "ObjectModelFixture.h"
#include "core/common/OperationNotice.h"
#include "core/objects/KOVRAStoredProcedures.h"
#include "core/objects/KOVRAViews.h"
#include "platform/base/KovraError.h"
#include "support/QtPrinters.h"
#include "support/StoreDamage.h"

#include <optional>

// The object-model project with helpers for the operations that change objects: objects are
// created in the database, found through their collection and paired with a store item.
class ObjectOperationsFixture : public ObjectModelFixture
{
protected:
    // For its lifetime a message box fails the test.
    struct MessagesRefused
    {
        explicit MessagesRefused(ScriptedUserInterface &ui) : ui(ui) { ui.refuseMessages = true; }
        ~MessagesRefused() { ui.refuseMessages = false; }
        ScriptedUserInterface &ui;
    };

    // The stored procedure of that name (owner dbo) as its collection holds it after a reload.
    std::shared_ptr<KOVRAVersionedItem> procedure(const QString &name)
    {
        m_db->GetObjectObjects(QStringLiteral("StoredProcedures"));
        return m_db->StoredProcedures()->Item(idOf(name), false, true);
    }
    std::shared_ptr<KOVRAVersionedItem> view(const QString &name)
    {
        m_db->GetObjectObjects(QStringLiteral("Views"));
        return m_db->Views()->Item(idOf(name), false, true);
    }
    // Creates the procedure in the database and adds its text to the store (version 1).
    std::shared_ptr<KOVRAVersionedItem> storedProcedure(const QString &name, const QString &body)
    {
        exec(QStringLiteral("CREATE PROCEDURE dbo.%1 AS %2").arg(name, body));
        auto p = procedure(name);
        if (!p || !p->SyncAdd(SyncLocation::VersionStore))
            ADD_FAILURE() << "could not pair " << name.toStdString();
        m_ui->clear();
        return p;
    }
    QString serverText(const QString &name) { return m_sql->GetObjectText(idOf(name)); }
    // Versions of a store item (the history's element 0 holds none).
    qsizetype versions(const QString &item) { return m_vss->GetItemHistory(item).size() - 1; }
    QString latestComment(const QString &item) { return m_vss->GetItemHistory(item).value(1)->Comment(); }
    QString stored(const QString &item)
    {
        return answerOr(QString(), [&] { return m_vss->ItemContent(item); });
    }
    QStringList objectsNamed(const QString &pattern)
    {
        QStringList names;
        auto rs = m_sql->OpenRecordset(
            QStringLiteral("SELECT name FROM sysobjects WHERE name LIKE N'%1' ORDER BY name").arg(pattern));
        for (; rs && !rs->IsEOF(); rs->MoveNext())
            names << rs->Value(QStringLiteral("name")).toString();
        return names;
    }
    // The server's own description of the error the statement raises, without the driver prefix.
    // The server's message for the statement without the driver's prefix; with WithLine::Shown,
    // followed by the line the server points at, as a failed test or check-in shows it.
    enum class WithLine { Omitted, Shown };
    QString serverError(const QString &statement, WithLine withLine = WithLine::Omitted)
    {
        try {
            exec(statement);
        } catch (const KovraError &e) {
            const QString message =
                e.description().mid(QStringLiteral("[Microsoft][ODBC SQL Server Driver][SQL Server]").size());
            if (withLine == WithLine::Omitted)
                return message;
            EXPECT_GT(e.line(), 0) << "the server names no line for: " << statement.toStdString();
            return message + QStringLiteral("\r\n\r\nLine %1").arg(e.line());
        }
        ADD_FAILURE() << "the statement ran: " << statement.toStdString();
        return QString();
    }
    // Runs an operation as a window does: nothing may reach the message port while it runs; what it
    // hands back is then shown through the port in order, so that the checks read what the user
    // sees. Answers whether it was done.
    template <typename Operation> bool told(Operation operation)
    {
        std::optional<OperationOutcome> outcome;
        {
            const MessagesRefused refused(*m_ui);
            outcome.emplace(operation());
        }
        for (const OperationNotice &notice : outcome->notices)
            m_ui->MsgBox(notice.text, Msg::OKOnly | NoticeStyle(notice.icon), notice.title);
        return outcome->done;
    }
    // The refusal an operation raises, with nothing shown while it runs; none when it did not refuse.
    template <typename Operation> std::optional<OperationError> refusal(Operation operation)
    {
        const MessagesRefused refused(*m_ui);
        try {
            (void)operation();
        } catch (const OperationError &e) {
            return e;
        }
        return std::nullopt;
    }
    // Spoils the stored text of the item (see spoilStoredText); what the store says when its text
    // is read, as the notice an operation hands back.
    OperationNotice spoiledText(const QString &itemName)
    {
        if (spoilStoredText(dataFile(), itemName) == 0)
            ADD_FAILURE() << "nothing spoilt for " << itemName.toStdString();
        try {
            m_vss->ItemContent(itemName);
            ADD_FAILURE() << "the spoilt text was read";
        } catch (const StoreItemError &e) {
            return OperationNotice{e.description(), NoticeIcon::Critical, e.title()};
        }
        return {};
    }
    QStringList titles()
    {
        QStringList out;
        for (const auto &m : m_ui->messages())
            out << m.title;
        return out;
    }
};
