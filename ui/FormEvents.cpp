/*
 * Connects a button's click to a handler run through RunAction; a null button is ignored.
 */
#include "FormEvents.h"

#include "Dialogs.h"

#include <QAbstractButton>

void OnClick(QAbstractButton* button, QObject* context, std::function<void()> handler)
{
    if (!button)
        return;
    QObject::connect(button, &QAbstractButton::clicked, context,
                     [h = std::move(handler)] { RunAction(h); });
}
