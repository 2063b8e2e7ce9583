#pragma once

#include "platform/docx/DocxDocument.h"

#include <QByteArray>
#include <QMap>
#include <QString>

// Writes a DocxDocument as a .docx package (zip, with libzip): "[Content_Types].xml", "_rels/.rels",
// "word/document.xml", "word/styles.xml", "word/settings.xml", "word/_rels/document.xml.rels",
// "docProps/core.xml" and, from a template, "word/theme/theme1.xml".
//
// A template (.dotx or .docx) supplies the styles and the theme: its "word/styles.xml" is used,
// with the styles the documentation needs ("Heading1" to "Heading4", "Code") added where the
// template lacks them. Without a template the package carries styles of its own.
class DocxPackage
{
public:
    // The package's parts by name. Throws KovraError when the template cannot be read.
    static QMap<QString, QByteArray> Parts(const DocxDocument &document, const QString &templatePath);
    // The parts zipped into one package.
    static QByteArray Build(const DocxDocument &document, const QString &templatePath);
    // Writes the package through a temporary file renamed over path, so a failure leaves an
    // existing file whole. Throws KovraError.
    static void Save(const DocxDocument &document, const QString &path, const QString &templatePath);

    // The parts of a package file by name (for templates and for tests). Throws KovraError.
    static QMap<QString, QByteArray> ReadPackage(const QString &path);
    // The styles the package carries when there is no template.
    static QByteArray DefaultStyles();
};
