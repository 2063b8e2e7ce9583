#pragma once

#include "core/docgen/DocGenModule.h"
#include "core/docgen/DocGenObject.h"
#include "core/docgen/DocGenStepSink.h"

#include <QList>
#include <QString>
#include <QStringView>
#include <limits>
#include <vector>

// Per kind (in the run's kind order) the objects a module uses, each once, in object order.
using DocGenUsedObjects = QList<QList<DocGenObjectPtr>>;

// Finds, in source texts, every reference to the run's objects in any of six forms of owner O and
// name N: N, [N], O.N, O.[N], [O].N, [O].[N], compared without regard to case, each bounded on
// both sides by a delimiter (the edge of the text, tab, LF, CR, space, '"', "'", ",", ";", "{",
// "}").
//
// Every text is read once and matched against all objects in one pass: a name that holds none of
// the delimiters, "[", "]" or "." can only occur as a whole run of characters between such
// characters, so the pass cuts the text into those runs and looks each up in a hash of the names;
// the six forms are then checked around the run. The few names that do hold such characters are
// searched for one by one in the case-folded text.
class DocGenScanner
{
public:
    struct Match
    {
        qint32 ObjectOrder; // 0-based position of the object over all kinds
        qint32 Pattern;     // 1..6, in the order of the forms above
        qint32 Start;       // 0-based position of the form's first character
        qint32 Length;
        qint32 Line; // 1-based
    };

    explicit DocGenScanner(const QList<DocGenKind> &kinds);

    const QList<DocGenObjectPtr> &Objects() const { return m_objects; }
    // Every match in the text, ordered as the references are recorded: by object, then form,
    // then position.
    std::vector<Match> FindInText(const QString &text) const;
    // The text of form pattern (1..6) of an object.
    static QString PatternText(const DocGenObject &object, qint32 pattern);

    // The FINDOBJECTS steps of a module run: clears the files' references, reads each module
    // file once (a missing file reads as empty, an unreadable one throws KovraError), records
    // every reference and answers the used objects per kind. One step per kind; a kind without
    // objects gets range 1 and progress 1, every other range = its object count and progress 0.
    // Throws DocGenCancelled between files once the sink reports a cancel. The files are shared
    // out to up to threads threads (each file is read and recorded by one of them); the result
    // does not depend on the number. The sink's Cancelled must then be safe from any thread.
    static DocGenUsedObjects SearchModule(DocGenModule &module, const QList<DocGenKind> &kinds, DocGenStepSink &sink,
                                          int threads = DefaultThreads());
    // The processor's threads, at most 4.
    static int DefaultThreads();
    // Records the matches of one text into a file's lists. PositionStart and PositionEnd mark the
    // match where the snippet shows it.
    void Record(DocGenFile &file, const QString &text, const std::vector<Match> &matches) const;

    // 1 + the number of LF characters; 0 for an empty text.
    static qint32 CountLines(QStringView text);
    // The context shown for a match at 1-based lPosition of lLength characters: "..." and the 20
    // characters before it when more precede it, the match, at most 20 characters after it and
    // "..." when more than 23 follow.
    static QString GetContextSnippet(const QString &strText, qint32 lPosition, qint32 lLength);
    // code -1 stands for the edge of the text.
    static bool IsDelimiter(int code);

private:
    struct Name
    {
        QString Folded;
        QList<qint32> Objects; // object orders sharing this folded name
    };
    void checkForms(const QString &text, qint32 s, qint32 e, const Name &name, qint32 line,
                    std::vector<Match> &out) const;
    void scanFiles(const DocGenModule &module, DocGenStepSink &sink, std::vector<char> &isUsed, int threads) const;
    const Name *lookup(const QChar *token, qint32 length, quint64 hash) const;

    QList<DocGenObjectPtr> m_objects;
    QList<qint32> m_kindOf;
    QList<QString> m_foldedOwners;
    std::vector<Name> m_names;
    std::vector<qint32> m_table; // open addressing: index into m_names + 1, 0 = empty
    std::vector<quint64> m_tableHashes;
    std::vector<qint32> m_specialNames;                            // names holding a run-breaking character
    std::vector<quint64> m_filter = std::vector<quint64>(4096, 0); // one bit per hash's top 18 bits
    bool m_firstChars[128] = {};                                   // folded first characters of the hashed names
    qint32 m_minLength = std::numeric_limits<qint32>::max();
    qint32 m_maxLength = 0;
};
