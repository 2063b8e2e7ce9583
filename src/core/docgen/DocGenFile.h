#pragma once

#include "core/docgen/DocGenObject.h"

#include <QList>
#include <QString>
#include <memory>
#include <vector>

// One reference to a database object found in a module file.
struct DocGenFileFound
{
    DocGenObjectPtr ObjectFound;
    qint32 FoundAt = 0;           // 1-based line (lines end at LF)
    qint32 CharPosiInContent = 0; // 1-based position of the match's first character in the file
    qint32 PositionStart = 0;     // snippet characters before the match
    qint32 PositionEnd = 0;       // 1-based snippet position of the first character after the match
    QString FoundString;          // the context snippet
};

// One source file of a module and what the reference scanner found in it.
class DocGenFile
{
public:
    explicit DocGenFile(const QString &fileName = QString()) { SetFileName(fileName); }

    const QString &FileName() const { return m_fileName; }
    // Stores the name and derives Path (up to and including the last "/" or "\"), Name (after it)
    // and Extenstion (after the last "." of Name; Name itself when it holds none).
    void SetFileName(const QString &value);
    const QString &Extenstion() const { return m_extension; }
    const QString &Path() const { return m_path; }
    const QString &Name() const { return m_name; }

    qint32 FoundCount() const { return qint32(m_found.size()); }
    qint32 FoundUniqueCount() const { return qint32(m_unique.size()); }
    void FoundClear();
    // Appends an empty reference and returns it for the caller to fill.
    DocGenFileFound &AddFoundDetails();
    // 1-based; an index outside 1..FoundCount is a caller's error (KovraError).
    const DocGenFileFound &FoundDetails(qint32 index) const;
    // The next reference in reading order after (line, position): the smallest (FoundAt,
    // CharPosiInContent) above the given place, the one added first among equals; nullptr when
    // none is left. Equal places are never skipped: see ReadingOrder.
    const DocGenFileFound *FoundDetailsGetNext(qint32 lineNumber, qint32 charPosition) const;
    // Every reference in reading order: by line, then position; references at the same place
    // (objects of equal names with different owners) all appear, in the order they were added.
    QList<const DocGenFileFound *> ReadingOrder() const;
    // Appends the object unless this very object is already listed.
    void AddFoundUnique(const DocGenObjectPtr &object);
    // 1-based, 1..FoundUniqueCount.
    const DocGenObjectPtr &FoundUnique(qint32 index) const;

private:
    QString m_fileName;
    QString m_extension;
    QString m_path;
    QString m_name;
    std::vector<std::unique_ptr<DocGenFileFound>> m_found;
    QList<DocGenObjectPtr> m_unique;
};

// A module's files in insertion order, keyed by file name without regard to case.
class DocGenFiles
{
public:
    // 1-based.
    DocGenFile &Item(qint32 index) const;
    // Appends a file; a name already present (without regard to case) is a caller's error.
    DocGenFile &Add(const QString &strFileName);
    bool FileExitst(const QString &strFileName) const;
    qint32 Count() const { return qint32(m_files.size()); }
    void Clear() { m_files.clear(); }

    auto begin() const { return m_files.begin(); }
    auto end() const { return m_files.end(); }

private:
    std::vector<std::unique_ptr<DocGenFile>> m_files;
};
