#pragma once

#include "Base.h"

class QCheckBox;
class QFrame;
class QPushButton;
class DataSet;

// Base of the master-data edit dialogs: a client panel for the fields, a
// bottom panel with "保存", "取消" and "连续新增". Enter moves to the next
// control, Escape closes. "保存" calls the hook onSave of the derived dialog.
class TBaseModZlAddfrm : public TBaseModfrm
{
    Q_OBJECT
public:
    explicit TBaseModZlAddfrm(QWidget* parent = nullptr);

    QFrame* fieldsPanel = nullptr;  // "Panel1": the fields
    QFrame* buttonBar = nullptr;    // "Panel2"
    QPushButton* Btadd = nullptr;   // "保存"
    QPushButton* Btclose = nullptr; // "取消"
    QCheckBox* cb1 = nullptr;       // "连续新增"
    DataSet* ADOQuery1 = nullptr;
    DataSet* ADOSave = nullptr;

    void FormKeyDown(QKeyEvent* e);
    void FormResize();
    void BtaddClick();
    void BtcloseClick();

protected:
    virtual void onSave() {} // "保存": each derived dialog saves its record

    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
};
