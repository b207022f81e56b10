#pragma once

#include <QLabel>

// A one-line label for a fixed text around a name of any length ("当前账套：
// <name>"). It asks its layout for room for the fixed text and a short name
// only, so a dialog or a status bar keeps its size whatever the name; where
// the room it gets is too small, the name is shortened with "…" while the
// fixed text before and after it stays whole, and the whole text is its
// tooltip (with no room even for the fixed text, the whole is shortened).
// text() is the whole text; ShownText() is what is drawn.
class ElidedLabel : public QLabel
{
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    void SetName(const QString& before, const QString& name, const QString& after = QString());
    QString ShownText() const { return m_shown; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void refit();

    QString m_before, m_name, m_after, m_shown;
};
