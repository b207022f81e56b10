#pragma once

#include "Base.h"

class QLabel;
class QPushButton;

namespace client {

// The About box: the product's title and version.
class TOth_aboutfrm : public TBaseModfrm
{
    Q_OBJECT
public:
    explicit TOth_aboutfrm(QWidget* parent = nullptr);

    QLabel* titleLabel = nullptr;   // title
    QLabel* versionLabel = nullptr; // version
    QPushButton* Btclose = nullptr;

    void BtcloseClick();

protected:
    void paintEvent(QPaintEvent* e) override;
};

void ShowAbout(const QString& callFrom);

} // namespace client
