// A label that shows its text on one line, cut at the end with an ellipsis
// when it does not fit.
#pragma once

#include <QLabel>
#include <QString>

namespace ts::gui {

class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(const QString& text, QWidget* parent = nullptr);

    void setFullText(const QString& text);
    const QString& fullText() const { return full_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void elide();

    QString full_;
};

}  // namespace ts::gui
