#pragma once

#include "Base.h"

#include <QAbstractButton>
#include <QHash>
#include <QLabel>
#include <QPointer>
#include <functional>

class QAction;
class QMenu;

namespace client {

// A big button of a flow chart or of the master-data strip: a drawn
// picture with its caption below, bold while the mouse is over it.
class NavButton : public QAbstractButton
{
    Q_OBJECT
public:
    NavButton(const QString& caption, int glyph, QWidget* parent);
    void SetBold(bool on);
    bool Bold() const { return m_bold; }

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void changeEvent(QEvent*) override;

private:
    int m_glyph;
    bool m_bold = false;
};

// An arrow or bracket between the buttons of a flow chart.
class NavArrow : public QWidget
{
    Q_OBJECT
public:
    enum Kind { Right, Down, UpRight, DownRight, BracketOpen, BracketClose };
    NavArrow(Kind kind, QWidget* parent);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Kind m_kind;
};

// One tab of the tab column: icon, caption, hover and current pictures.
class NavTab : public QWidget
{
    Q_OBJECT
public:
    NavTab(const QString& caption, int glyph, QWidget* parent);
    QLabel* Caption = nullptr;
    bool Hover = false; // the hover picture shows
    void SetBoldCaption(bool on);
    // The current picture, with the caption in its colour.
    void SetCurrent(bool on);
    bool IsCurrent() const { return m_current; }

signals:
    void Clicked();
    void Entered();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void enterEvent(QEnterEvent*) override;

private:
    int m_glyph;
    bool m_current = false;
    void colourCaption();
};

// The navigation panel "导航图": the business as eight tabs, each with a flow
// chart of big buttons, a strip of master-data buttons and a column of report
// links. Every button and link clicks an item of the main menu, so the item's
// own rights check, enabled state and window apply unchanged. It cannot be
// closed.
class TDhfrm : public TBaseMdifrm
{
    Q_OBJECT
public:
    // `menuItem` gives the main-menu action of a component name ("N39").
    explicit TDhfrm(std::function<QAction*(const QString&)> menuItem, QWidget* parent = nullptr);

    enum Tab { Qc, Xs, Cg, Ck, Zj, Hy, Fx, Sys, TabCount };

    // Panel size on a screen (or client area) of this size.
    static QSize PanelSize(int width, int height);

    // Component names of the panel's parts, as in the design.
    QWidget* PanTop = nullptr;
    QLabel* VersionLabel = nullptr;
    QLabel* VersionShadow = nullptr;
    QLabel* othhelp = nullptr;     // "帮助中心"
    QWidget* tabColumn = nullptr;  // tab column
    QWidget* TabPicture = nullptr; // the picture above the tabs
    NavTab* Tabs[TabCount] = {};
    QWidget* Pages[TabCount] = {};
    QWidget* PanZl = nullptr; // master-data strip
    QWidget* BottomLine = nullptr;
    QWidget* PanRight = nullptr;
    QWidget* LinkLists[TabCount] = {}; // null for tabs without links
    QWidget* LinkBars[TabCount] = {};
    QMenu* PopupMenu1 = nullptr; // "基础资料"
    QMenu* PopupMenu2 = nullptr; // "卡状态管理"

    // A button, arrow or link by component name (links: "link:<list>:<n>").
    QWidget* Part(const QString& name) const { return m_parts.value(name); }
    // The menu item a button or link clicks.
    QString MenuOf(const QString& part) const { return m_menuOf.value(part); }

    void FormShow();
    void FormResize();
    void ChooseTab(Tab tab);
    Tab CurrentTab() const { return m_current; }
    // Clicks a main-menu item: nothing when it is disabled, runs when hidden.
    void ClickMenu(const QString& item);
    // Whether a click on a part clicking `item` can open anything: the item
    // exists and is enabled (or hidden, which a click still runs).
    bool MenuLive(const QString& item) const;
    // Draws the buttons and links of items that cannot open anything yet
    // disabled (greyed, no hover), the others live.
    void SyncEnabled();
    void othhelpClick();

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    NavButton* addButton(Tab page, const QString& name, const QString& caption, int glyph,
                         const QString& menu);
    NavArrow* addArrow(Tab page, const QString& name, NavArrow::Kind kind);
    void addLinks(Tab tab, const QList<QPair<QString, QString>>& links);
    void layoutPages();
    void layoutStrip();
    void clearLinkHighlight();
    void clearHover();
    QWidget* p(const QString& name) const { return m_parts.value(name); }

    std::function<QAction*(const QString&)> m_menuItem;
    QHash<QString, QWidget*> m_parts;
    QHash<QString, QString> m_menuOf;
    Tab m_current = Xs;
    bool m_shown = false;
    void fitToArea();
    bool m_followsArea = false;
};

} // namespace client
