#pragma once

#include <QLabel>
#include <QString>

// A one-line label that shows as much of its text as fits, with "…" in the
// middle, the whole text as its tooltip while it is cut, and always the whole
// text as its accessible name.
class ElidedLabel : public QLabel {
    Q_OBJECT

public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    // The whole text, whatever is shown of it.
    const QString& fullText() const { return m_fullText; }
    void setFullText(const QString& text);

    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void elide();

    QString m_fullText;
};
