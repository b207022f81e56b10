/*
 * Loads named PNG icons from the shared icons folder at three sizes into one QIcon, remembering
 * each result by its full path so a name reaches the disk only once. SetIcon and MakeToolButton
 * put those icons on buttons and actions and skip empty names.
 */
#include "Icons.h"

#include "Paths.h"

#include <QAbstractButton>
#include <QAction>
#include <QFileInfo>
#include <QHash>
#include <QToolButton>

QIcon AppIcon(const QString& name)
{
    // Keyed by folder plus name. Empty icons are stored too, so a name with no files is also
    // looked up on disk only once.
    static QHash<QString, QIcon> cache;
    const QString dir = Paths::ShareDir() + QStringLiteral("/icons/");
    const QString cacheKey = dir + name;
    auto it = cache.constFind(cacheKey);
    if (it != cache.constEnd())
        return *it;
    QIcon icon;
    // One picture per size; Qt picks the one that fits the button.
    for (const char* size : {"16x16", "22x22", "32x32"}) {
        const QString path =
            dir + QLatin1String(size) + QLatin1Char('/') + name + QStringLiteral(".png");
        // An empty name finds no files, so it yields a null icon, and that null icon is cached.
        if (!name.isEmpty() && QFileInfo::exists(path))
            icon.addFile(path);
    }
    cache.insert(cacheKey, icon);
    return icon;
}

void SetIcon(QAbstractButton* button, const QString& name)
{
    if (button && !name.isEmpty())
        button->setIcon(AppIcon(name));
}

void SetIcon(QAction* action, const QString& name)
{
    if (action && !name.isEmpty())
        action->setIcon(AppIcon(name));
}

QToolButton* MakeToolButton(QWidget* bar, const char* object, const char* text, const char* icon)
{
    auto* b = new QToolButton(bar);
    b->setText(QString::fromUtf8(text));
    b->setObjectName(QLatin1String(object));
    SetIcon(b, QLatin1String(icon));
    b->setIconSize(QSize(22, 22));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setMinimumWidth(8);
    return b;
}
