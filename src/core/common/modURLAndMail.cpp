#include "core/common/modURLAndMail.h"

#include "core/common/UserInterface.h"

#include <QUrl>

namespace {
void showNotFound()
{
    UserInterface::current().MsgBox(QStringLiteral("Could not find associated Browser"), Msg::Exclamation,
                                    QStringLiteral("Browser Not Found"));
}
} // namespace

bool BrowserAvailable() { return UserInterface::current().CanOpenUrls(); }

void OpenURL(const QString &url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    if (!parsed.isValid() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https") && scheme != QLatin1String("mailto"))) {
        UserInterface::current().MsgBox(QStringLiteral("Only web addresses and mail links can be opened:\n%1").arg(url),
                                        Msg::Exclamation, QStringLiteral("Cannot Open Link"));
        return;
    }
    if (!BrowserAvailable() || !UserInterface::current().OpenUrl(parsed.toString()))
        showNotFound();
}
