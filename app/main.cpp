#include "QtOperatorUi.h"

#include <QApplication>
#include <QLabel>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QtOperatorUi ui;
    SetOperatorUi(&ui);
    QLabel placeholder(QStringLiteral("Velmora"));
    placeholder.resize(400, 200);
    placeholder.show();
    return app.exec();
}
