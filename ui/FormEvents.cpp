#include "FormEvents.h"

#include "Dialogs.h"

#include <QAbstractButton>

void BindClick(QAbstractButton* button, QObject* context, std::function<void()> handler)
{
    if (!button)
        return;
    QObject::disconnect(button, &QAbstractButton::clicked, context, nullptr);
    QObject::connect(button, &QAbstractButton::clicked, context,
                     [h = std::move(handler)] { RunAction(h); });
}
