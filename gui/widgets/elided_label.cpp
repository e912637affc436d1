#include "gui/widgets/elided_label.h"

#include <QFontMetrics>
#include <QResizeEvent>

namespace ts::gui {

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : QLabel(parent), full_(text) {
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The label takes the width it is given, never the width of its text.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setMinimumWidth(1);
    elide();
}

void ElidedLabel::setFullText(const QString& text) {
    full_ = text;
    elide();
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::elide() {
    QString oneLine = full_;
    oneLine.replace('\n', ' ');
    setText(fontMetrics().elidedText(oneLine, Qt::ElideRight, qMax(1, contentsRect().width())));
}

}  // namespace ts::gui
