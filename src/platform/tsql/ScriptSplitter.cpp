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

// True for a line holding "GO" alone (any case) between ASCII blanks: the usual GO line, known
// without the expression.
bool isPlainGoLine(QStringView line)
{
    const auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\v' || c == u'\f'; };
    qsizetype i = 0;
    while (i < line.size() && blank(line[i].unicode()))
        ++i;
    if (i + 2 > line.size() || (line[i] != u'G' && line[i] != u'g') || (line[i + 1] != u'O' && line[i + 1] != u'o'))
        return false;
    for (i += 2; i < line.size(); ++i) {
        if (!blank(line[i].unicode()))
            return false;
    }
    return true;
}

// The repeat count of a GO line (1 when it names none), or 0 when the line is no GO line.
int goLineCount(QStringView line)
{
    static const QRegularExpression goLine(QStringLiteral("^\\s*GO(?:\\s+(\\d+))?\\s*(?:--.*)?$"),
                                           QRegularExpression::CaseInsensitiveOption);
    if (!mayBeGoLine(line))
        return 0;
    if (isPlainGoLine(line))
        return 1;
    const QRegularExpressionMatch go = goLine.match(line);
    if (!go.hasMatch())
        return 0;
    return go.captured(1).isEmpty() ? 1 : qMax(1, go.captured(1).toInt());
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
    // A batch is the script's text from its first line up to the GO line (line breaks kept), so
    // it is taken as one slice instead of line by line.
    while (!m_done) {
        qsizetype end = m_script.indexOf(u'\n', m_start);
        const bool last = end < 0;
        if (last)
            end = m_script.size();
        const QStringView text = m_script.mid(m_start, end - m_start);
        const int count = m_state.inCode() ? goLineCount(text) : 0;
        std::optional<ScriptBatch> batch;
        if (count > 0) {
            m_repeat = count;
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
