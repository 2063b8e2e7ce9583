#include "app/mainwindow/TreeProgressListener.h"

#include "core/mainwindow/TreeTexts.h"

TreeProgressListener::TreeProgressListener(StatusSink sink) : m_sink(std::move(sink))
{}

TreeProgressListener::~TreeProgressListener() = default;

void TreeProgressListener::RetrieveStatusChange(const QString &, const QString &ObjectDisplayName,
                                                qint32 CurrentItemNumber, qint32 TotalItems, bool &)
{
    if (const auto text = ProgressText(ProgressPhase::Retrieve, ObjectDisplayName, CurrentItemNumber, TotalItems))
        progress(*text);
}

void TreeProgressListener::AddingStatusChange(const QString &, const QString &ObjectDisplayName,
                                              qint32 CurrentItemNumber, qint32 TotalItems, bool &)
{
    if (const auto text = ProgressText(ProgressPhase::Adding, ObjectDisplayName, CurrentItemNumber, TotalItems))
        progress(*text);
}

void TreeProgressListener::CompletedCurrentStatus(const QString &, const QString &)
{
    progress(QString());
}

void TreeProgressListener::progress(const QString &text)
{
    // A level of 17,000 objects raises an event per object; the text changes once per percent.
    if (text == m_last && !text.isEmpty())
        return;
    m_last = text;
    m_sink(text);
}
