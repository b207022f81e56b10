#pragma once

#include "PrintData.h"
#include "ReportTemplate.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFontComboBox;
class QGraphicsScene;
class QGraphicsView;
class QLabel;
class QLineEdit;
class QStackedWidget;

// The template designer: the bands of a template one below the other, their
// texts, fields, sums, variables, lines, boxes and bar codes placed with the
// mouse (drag to move, the lower right corner to size) and set in the panel
// at the right; page, bands and items as the template format has them.
// Charts, embedded objects, dialog controls and rich text are not offered.
class ReportDesigner : public QDialog
{
    Q_OBJECT
public:
    ReportDesigner(const QString& path, const PrintData::BillData& data, QWidget* parent = nullptr);

    // The document as designed so far.
    Report::Document& Doc() { return m_doc; }
    bool Modified() const { return m_modified; }
    // Writes the document back to its file; false (said) when it failed.
    bool SaveTemplate();

    // Selection: an item of a band, or a band alone (item -1), or nothing.
    void Select(int band, int item);
    int SelectedBand() const { return m_band; }
    int SelectedItem() const { return m_item; }
    // Adds an item of a type to the selected band (the first band when none)
    // and selects it.
    void AddItem(Report::ItemType type);
    void RemoveSelected();
    // Adds a band of a kind the template does not have yet.
    void AddBand(Report::BandKind kind);
    // Moves and sizes an item (millimetres in its band), as the mouse does.
    void SetItemRect(int band, int item, const QRectF& rect);
    // Shows the document again after a change of the model.
    void Rebuild();

    QGraphicsView* view = nullptr;

protected:
    void reject() override;

private:
    void buildPanel();
    void loadPanel();
    void applyPanel();
    void changed();
    Report::Item* currentItem();
    Report::Band* currentBand();
    QStringList fieldsOf(const QString& dataset) const;
    void sortBands();

    QString m_path;
    const PrintData::BillData& m_data;
    Report::Document m_doc;
    bool m_modified = false;
    bool m_loading = false;
    int m_band = -1, m_item = -1;
    QGraphicsScene* m_scene = nullptr;

    // Panel.
    QStackedWidget* m_stack = nullptr;
    QLabel* m_itemTitle = nullptr;
    QDoubleSpinBox *m_x = nullptr, *m_y = nullptr, *m_w = nullptr, *m_h = nullptr;
    QLineEdit* m_text = nullptr;
    QComboBox *m_dataset = nullptr, *m_field = nullptr, *m_variable = nullptr, *m_format = nullptr;
    QFontComboBox* m_family = nullptr;
    QString m_shownFamily; // as loadPanel set it: only the operator's choice is stored
    QDoubleSpinBox* m_size = nullptr;
    QCheckBox *m_bold = nullptr, *m_italic = nullptr, *m_underline = nullptr, *m_wrap = nullptr;
    QComboBox *m_align = nullptr, *m_valign = nullptr, *m_symbology = nullptr;
    QCheckBox* m_frame[4] = {};
    QDoubleSpinBox* m_pen = nullptr;
    QLineEdit* m_fill = nullptr;
    // Band and page.
    QLabel* m_bandTitle = nullptr;
    QDoubleSpinBox* m_bandHeight = nullptr;
    QCheckBox* m_repeat = nullptr;
    QComboBox *m_pageSize = nullptr, *m_orientation = nullptr, *m_addBand = nullptr;
    QDoubleSpinBox* m_margins[4] = {};
    QLineEdit* m_title = nullptr;
};

// The caption of a band kind in the designer ("页眉" …).
QString BandCaption(Report::BandKind kind);
