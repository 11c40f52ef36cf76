#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QLabel;
class QTableView;

// What an empty table says instead of showing bare rows: a centred, wrapped
// line over the table while its model has no rows ("Select a device", "No
// device matches …"). The text is asked for anew whenever the rows change.
class TablePlaceholder : public QObject {
    Q_OBJECT

public:
    TablePlaceholder(QTableView* table, std::function<QString()> text, QObject* parent = nullptr);

    // The text shown now; empty while the table has rows.
    QString shownText() const;
    // Asks for the text again and shows or hides it.
    void update();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void connectModel();
    void place();

    QPointer<QTableView> m_table;
    QPointer<QLabel> m_label;
    std::function<QString()> m_text;
};
