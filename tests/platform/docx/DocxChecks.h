#pragma once

#include "platform/docx/DocxPackage.h"

#include <QDomDocument>
#include <QStringList>

// Checks a package against what the format requires of its parts: the content types, the
// package and document relationships and their targets, well-formed XML in every part, a body in
// the main part, and tables that have a grid and rows and cells that end with a paragraph.
// Returns the problems found, none for a sound package.
inline QStringList DocxProblems(const QMap<QString, QByteArray> &parts)
{
    QStringList problems;
    for (const char *required : {"[Content_Types].xml", "_rels/.rels", "word/document.xml", "word/styles.xml",
                                 "word/_rels/document.xml.rels"}) {
        if (!parts.contains(QLatin1String(required)))
            problems << QStringLiteral("missing part ") + QLatin1String(required);
    }
    QMap<QString, QDomDocument> xml;
    for (auto it = parts.begin(); it != parts.end(); ++it) {
        if (!it.key().endsWith(QLatin1String(".xml")) && !it.key().endsWith(QLatin1String(".rels")))
            continue;
        QDomDocument document;
        QString error;
        if (!document.setContent(it.value(), true, &error))
            problems << QStringLiteral("%1 is not well-formed: %2").arg(it.key(), error);
        xml.insert(it.key(), document);
    }
    // Every XML part other than the relationships has its content type.
    QDomDocument types = xml.value(QStringLiteral("[Content_Types].xml"));
    const QDomNodeList overrides = types.elementsByTagName(QStringLiteral("Override"));
    QStringList typed;
    for (int i = 0; i < overrides.count(); ++i)
        typed << overrides.at(i).toElement().attribute(QStringLiteral("PartName"));
    for (const QString &name : parts.keys()) {
        if (name.endsWith(QLatin1String(".xml")) && name != QLatin1String("[Content_Types].xml") &&
            !typed.contains(QLatin1Char('/') + name))
            problems << QStringLiteral("no content type for ") + name;
    }
    for (const QString &name : typed) {
        if (!parts.contains(name.mid(1)))
            problems << QStringLiteral("content type for a missing part ") + name;
    }
    // Relationship targets exist.
    const std::pair<const char *, const char *> rels[] = {{"_rels/.rels", ""},
                                                          {"word/_rels/document.xml.rels", "word/"}};
    for (const auto &[part, base] : rels) {
        QDomDocument relations = xml.value(QLatin1String(part));
        const QDomNodeList list = relations.elementsByTagName(QStringLiteral("Relationship"));
        for (int i = 0; i < list.count(); ++i) {
            const QString target = QLatin1String(base) + list.at(i).toElement().attribute(QStringLiteral("Target"));
            if (!parts.contains(target))
                problems << QStringLiteral("%1 points to the missing part %2").arg(QLatin1String(part), target);
        }
    }
    const QString w = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");
    QDomDocument main = xml.value(QStringLiteral("word/document.xml"));
    if (main.documentElement().localName() != QLatin1String("document") ||
        main.documentElement().firstChildElement().localName() != QLatin1String("body"))
        problems << QStringLiteral("the main part has no document body");
    const QDomNodeList tables = main.elementsByTagNameNS(w, QStringLiteral("tbl"));
    for (int i = 0; i < tables.count(); ++i) {
        const QDomElement table = tables.at(i).toElement();
        if (table.elementsByTagNameNS(w, QStringLiteral("tblGrid")).isEmpty())
            problems << QStringLiteral("a table without a grid");
        if (table.elementsByTagNameNS(w, QStringLiteral("tr")).isEmpty())
            problems << QStringLiteral("a table without rows");
    }
    const QDomNodeList cells = main.elementsByTagNameNS(w, QStringLiteral("tc"));
    for (int i = 0; i < cells.count(); ++i) {
        if (cells.at(i).lastChildElement().localName() != QLatin1String("p"))
            problems << QStringLiteral("a cell that does not end with a paragraph");
    }
    return problems;
}

// The style ids a styles part defines.
inline QStringList DocxStyleIds(const QByteArray &styles)
{
    QDomDocument document;
    document.setContent(styles, true);
    QStringList ids;
    const QDomNodeList list = document.elementsByTagNameNS(
        QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main"), QStringLiteral("style"));
    for (int i = 0; i < list.count(); ++i)
        ids << list.at(i).toElement().attributeNS(
            QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main"), QStringLiteral("styleId"));
    return ids;
}
