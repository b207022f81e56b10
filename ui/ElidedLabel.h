#pragma once

#include <QLabel>
#include <QList>

// A one-line label for a fixed text around a name of any length ("当前账套：
// <name>"). It asks its layout for room for the fixed text and a short name
// only, so a dialog or a status bar keeps its size whatever the name; where
// the room it gets is too small, the name is shortened with "…" while the
// fixed text before and after it stays whole, and the whole text is its
// tooltip (with no room even for the fixed text, the whole is shortened).
// A line may hold several names that give way one after the other
// (SetParts); a plain setText is all fixed words.
// text() is the whole text; ShownText() is what is drawn.
class ElidedLabel : public QLabel
{
    Q_OBJECT
public:
    // One piece of the line: fixed words (giveWay 0) are never shortened
    // while the line has room for them; the others give way in the order of
    // their number, the first to go being 1.
    struct Part
    {
        QString text;
        int giveWay = 0;
    };

    explicit ElidedLabel(QWidget* parent = nullptr);

    void SetName(const QString& before, const QString& name, const QString& after = QString());
    void SetParts(const QList<Part>& parts);
    QString ShownText() const;

    // The width the whole line needs, and the least it needs to show its
    // fixed words whole (each name down to "…").
    int WholeWidth() const;
    int LeastWidth() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    // Takes up a text set through QLabel::setText as fixed words.
    void sync() const;
    void refit() const;
    int extra() const;
    // The line's width with each name given at most `nameRoom`.
    int partsWidth(int nameRoom) const;

    mutable QList<Part> m_parts;
    mutable QString m_whole, m_shown;
};
