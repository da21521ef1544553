/*
 * Builds the charge records' rows for the tab. appendRecords hands the base class a factory that
 * calls createRow for each index, and createRow fits three server texts into the base's columns.
 */
#include "commerce/views/ConsumeRecordTabCharge.h"

#include "commerce/views/ShopStyle.h"
#include "proto/commerce_common.pb.h"
#include "ui/style/Palette.h"

#include <QLabel>

#include <algorithm>

namespace {

constexpr double kSideMargin = 28.0;

}

// No column positions are passed, so where the cells start is left to the base class's columnX.
ConsumeRecordTabCharge::ConsumeRecordTabCharge(QWidget* parent)
    : ConsumeRecordTabBase(kSideMargin, {}, parent)
{
    setHeaders({QStringLiteral("时间"), QStringLiteral("购买商品"), QStringLiteral("购买金额")});
}

void ConsumeRecordTabCharge::appendRecords(
    const google::protobuf::RepeatedPtrField<nexo::qz::common::ChargeRecordDetail>& records)
{
    // The lambda holds `records` by reference, so it must not be kept beyond this call.
    appendRows("ConsumeRecordTabCharge", records.size(),
               [&](int i) { return createRow(records.Get(i)); });
}

QWidget* ConsumeRecordTabCharge::createRow(const nexo::qz::common::ChargeRecordDetail& record)
{
    auto* row = new QWidget(listContainer());
    row->setFixedHeight(px(kRowHeight));
    row->setAttribute(Qt::WA_StyledBackground);
    row->setStyleSheet(ShopStyle::recordChargeRow());
    QFont font;
    // The font shrinks with the tab's scale but stops at 10 pixels.
    font.setPixelSize(std::max(px(20), 10));
    const struct {
        // Refers into `record` without copying, which is enough because the cells live no longer
        // than this call.
        const std::string& text;
        QColor colour;
    } cells[] = {{record.timestamp(), Palette::kInkMuted},
                 {record.desc(), Palette::kInkMuted},
                 {record.amount_display(), Palette::kInk}};
    int column = 0;
    for (const auto& cell : cells) {
        // The server's texts, shown as sent.
        auto* label = new QLabel(row);
        label->setTextFormat(Qt::PlainText);
        label->setFont(font);
        label->setStyleSheet(ShopStyle::recordChargeCell(cell.colour));
        fitCell(label, column, QString::fromStdString(cell.text));
        // fitCell has to come first: it sizes the label, whose height centres it here. The column
        // advances after its last use.
        label->move(columnX(column++), (px(kRowHeight) - label->height()) / 2);
    }
    return row;
}
