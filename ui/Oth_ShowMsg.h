#pragma once

#include "Base.h"
#include "Dialogs.h"

class QLabel;

// The program's own question dialog "提示信息" with up to three buttons.
class TOth_showmsgfrm : public TBaseModfrm
{
    Q_OBJECT
public:
    TOth_showmsgfrm(DlgIcon icon, DlgButtons buttons, const QString& text, const QString& text2,
                    QWidget* parent = nullptr);
    int answer() const { return m_answer; }
    QLabel* messageText = nullptr;
    QLabel* detailText = nullptr;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void addButton(const QString& caption, int answer, bool isDefault);
    int m_answer = 0;
    class QHBoxLayout* m_buttons = nullptr;
};

// Wait window "稍后......": stays painted while a long operation runs and
// goes away when control returns to the event loop.
class TOth_waitfrm : public TBaseModfrm
{
    Q_OBJECT
public:
    TOth_waitfrm(const QString& text, WaitAnim anim, QWidget* parent = nullptr);
    QLabel* messageText = nullptr;
    QLabel* animation = nullptr;
    bool animationLoaded() const { return m_loaded; }

private:
    bool m_loaded = false;
};
