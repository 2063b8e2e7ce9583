#include "app/common/CommandIcons.h"

#include "app/common/KOVRAIconRegistry.h"

#include <QApplication>
#include <QStyle>

QIcon ProgramIcon(const QString &key)
{
    // One registry for the windows without the main window's: it caches what it has drawn. It is
    // never destroyed, so that no picture outlives the application object it was made under.
    static const auto *icons = new KOVRAIconRegistry;
    return icons->Icon(key);
}

QIcon CommandIcon(DialogCommand command)
{
    auto standard = [](QStyle::StandardPixmap which) { return QApplication::style()->standardIcon(which); };
    switch (command) {
    case DialogCommand::OK:
        return standard(QStyle::SP_DialogOkButton);
    case DialogCommand::Cancel:
        return standard(QStyle::SP_DialogCancelButton);
    case DialogCommand::Close:
        return standard(QStyle::SP_DialogCloseButton);
    case DialogCommand::Save:
        return standard(QStyle::SP_DialogSaveButton);
    case DialogCommand::Apply:
        return standard(QStyle::SP_DialogApplyButton);
    case DialogCommand::Back:
        return standard(QStyle::SP_ArrowBack);
    case DialogCommand::Forward:
        return standard(QStyle::SP_ArrowForward);
    case DialogCommand::Continue:
        return standard(QStyle::SP_MediaPlay);
    case DialogCommand::Yes:
        return standard(QStyle::SP_DialogYesButton);
    case DialogCommand::No:
        return standard(QStyle::SP_DialogNoButton);
    // The style draws no pictures of its own for these three answers; the nearest of its others.
    case DialogCommand::Abort:
        return standard(QStyle::SP_BrowserStop);
    case DialogCommand::Retry:
        return standard(QStyle::SP_BrowserReload);
    case DialogCommand::Ignore:
        return standard(QStyle::SP_ArrowForward);
    case DialogCommand::New:
        return ProgramIcon(QStringLiteral("NEW"));
    case DialogCommand::Edit:
        return ProgramIcon(QStringLiteral("EDIT"));
    case DialogCommand::Remove:
        return ProgramIcon(QStringLiteral("DELETE"));
    case DialogCommand::Open:
        return ProgramIcon(QStringLiteral("EDIT:OPENFILE"));
    case DialogCommand::Help:
        return ProgramIcon(QStringLiteral("HELP"));
    case DialogCommand::ExitProgram:
        return ProgramIcon(QStringLiteral("APP:EXIT"));
    }
    return {};
}
