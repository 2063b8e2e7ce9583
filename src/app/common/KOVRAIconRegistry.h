#pragma once

#include <QHash>
#include <QIcon>
#include <QString>

// The icons of the program, by the icon keys of the object model and of the commands ("VIEW",
// "STOREDPROCEDURE:CHECKEDOUT", "PERMISSION:GRANT", "EDIT:UNDO", ...). A key the desktop's icon
// theme has a fitting icon for uses that icon; every other key uses the program's own drawing,
// so that no icon is blank with any theme or none. An object's state shows as a small badge on
// its kind's icon; a collection's icon is a folder with its kind's icon. Keys are compared
// without regard to case; an unknown key gives the program's generic icon.
class KOVRAIconRegistry
{
public:
    enum class Source {
        Theme,   // the desktop's icon theme
        Bundled, // the program's own drawings only
    };

    explicit KOVRAIconRegistry(Source source = Source::Theme);

    QIcon Icon(const QString &key) const;
    // Whether the key names one of the program's icons (else Icon answers the generic one).
    bool IsKnown(const QString &key) const;

private:
    QIcon build(const QString &key) const;
    QIcon bundled(const QString &name) const;

    Source m_source;
    mutable QHash<QString, QIcon> m_cache;
};
