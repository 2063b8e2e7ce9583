#include "platform/tsql/ScriptSplitter.h"

#include <QRegularExpression>

namespace tsql {

namespace {

bool mayOpen(char16_t c)
{
    return c == u'-' || c == u'/' || c == u'\'' || c == u'[' || c == u'"';
}

// False when the line cannot be a GO line, decided from its first character after ASCII blanks
// without the expression: most lines of a script start with something other than a "G", indented
// or not.
bool mayBeGoLine(QStringView line)
{
    for (const QChar ch : line) {
        const char16_t c = ch.unicode();
        if (c >= 0x80)
            return true; // a blank of another script: the expression decides
        if (c == u'G' || c == u'g')
            return true;
        if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n' && c != u'\v' && c != u'\f')
            return false;
    }
    return false;
}

} // namespace

void ScriptSplitter::LineState::scan(QStringView line)
{
    const qsizetype n = line.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (inCode()) {
            // Most of a script is code whose characters change nothing here: skip to the next
            // one that may open a comment, a string or a quoted name.
            while (i < n && !mayOpen(line[i].unicode()))
                ++i;
            if (i == n)
                break;
        }
        const QChar c = line[i];
        const QChar next = i + 1 < n ? line[i + 1] : QChar();
        if (commentDepth > 0) {
            if (c == u'/' && next == u'*') {
                ++commentDepth;
                ++i;
            } else if (c == u'*' && next == u'/') {
                --commentDepth;
                ++i;
            }
            continue;
        }
        if (inside != Inside::Code) {
            const QChar closer = inside == Inside::String ? u'\'' : inside == Inside::Bracket ? u']' : u'"';
            if (c == closer) {
                if (next == closer)
                    ++i; // doubled: stands for itself
                else
                    inside = Inside::Code;
            }
            continue;
        }
        if (c == u'-' && next == u'-')
            return; // the rest of the line is a comment
        if (c == u'/' && next == u'*') {
            commentDepth = 1;
            ++i;
        } else if (c == u'\'') {
            inside = Inside::String;
        } else if (c == u'[') {
            inside = Inside::Bracket;
        } else if (c == u'"') {
            inside = Inside::QuotedName;
        }
    }
}

std::optional<ScriptBatch> ScriptSplitter::take(qsizetype batchEnd, int nextLine, qsizetype nextStart)
{
    const QStringView text = m_script.mid(m_batchStart, batchEnd - m_batchStart);
    std::optional<ScriptBatch> batch;
    if (!text.trimmed().isEmpty())
        batch = ScriptBatch{text.toString(), m_batchLine, m_repeat};
    m_batchStart = nextStart;
    m_batchLine = nextLine;
    m_repeat = 1;
    return batch;
}

std::optional<ScriptBatch> ScriptSplitter::next()
{
    static const QRegularExpression goLine(QStringLiteral("^\\s*GO(?:\\s+(\\d+))?\\s*(?:--.*)?$"),
                                           QRegularExpression::CaseInsensitiveOption);
    // A batch is the script's text from its first line up to the GO line (line breaks kept), so
    // it is taken as one slice instead of line by line.
    while (!m_done) {
        qsizetype end = m_script.indexOf(u'\n', m_start);
        const bool last = end < 0;
        if (last)
            end = m_script.size();
        const QStringView text = m_script.mid(m_start, end - m_start);
        const QRegularExpressionMatch go =
            m_state.inCode() && mayBeGoLine(text) ? goLine.match(text) : QRegularExpressionMatch();
        std::optional<ScriptBatch> batch;
        if (go.hasMatch()) {
            const int count = go.captured(1).isEmpty() ? 1 : go.captured(1).toInt();
            m_repeat = qMax(1, count);
            batch = take(m_start, m_line + 1, last ? m_script.size() : end + 1);
        } else {
            m_state.scan(text);
        }
        ++m_line;
        if (last) {
            m_done = true;
            if (!batch)
                return take(m_script.size(), m_line, m_script.size());
            // The script ends on a GO line: what follows it is empty.
        } else {
            m_start = end + 1;
        }
        if (batch)
            return batch;
    }
    return std::nullopt;
}

QList<ScriptBatch> splitScript(const QString &script)
{
    QList<ScriptBatch> batches;
    ScriptSplitter splitter(script);
    while (std::optional<ScriptBatch> batch = splitter.next())
        batches.append(std::move(*batch));
    return batches;
}

} // namespace tsql
