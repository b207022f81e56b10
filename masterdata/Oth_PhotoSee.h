#pragma once

// The photo viewer "商品图像查看": one picture, fitted to the window or at its
// actual size.

#include "Base.h"

#include <QImage>

class QLabel;
class QPushButton;
class QScrollArea;

// Shows a copy of the picture modally; the caller's image is left as it was.
void ShowPhoto(const QImage& picture);

class TOth_PhotoSeefrm : public TBaseModfrm
{
    Q_OBJECT
public:
    explicit TOth_PhotoSeefrm(const QImage& picture, QWidget* parent = nullptr);
    QScrollArea* scroll;
    QLabel* image;
    QPushButton* btcc; // "实际尺寸" / "适合大小" / "实际大小"
    QPushButton* btclose;
    bool Fitted() const { return m_fit; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void apply();
    QImage m_picture;
    bool m_fit = true;
};
