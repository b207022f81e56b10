#pragma once

// The photo viewer "商品图像查看": one picture, fitted to the window or at
// its actual size.

#include "Base.h"

#include <QImage>

class QLabel;
class QPushButton;
class QScrollArea;

// Shows a copy of the picture modally; the caller's image is left as it
// was. A picture that cannot be shown is refused with a message.
void ShowPhoto(const QImage& picture);

class TOth_PhotoSeefrm : public TBaseModfrm
{
    Q_OBJECT
public:
    explicit TOth_PhotoSeefrm(const QImage& picture, QWidget* parent = nullptr);
    QScrollArea* scrollBox; // "ScrollBox1"
    QLabel* image;          // "Image1"
    QPushButton* btcc;      // "实际尺寸" / "适合大小" / "实际大小"
    QPushButton* Btclose;   // "关闭"
    bool Fitted() const { return m_fit; }

    void btccClick();

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void showPicture();
    QImage m_picture;
    bool m_fit = true;
};
