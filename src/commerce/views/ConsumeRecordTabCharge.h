/*
 * Declares the tab that turns charge records into rows of the shared record list.
 */
#pragma once

#include "commerce/views/ConsumeRecordTabBase.h"

#include <google/protobuf/repeated_ptr_field.h>

namespace nexo::qz::common {
class ChargeRecordDetail;
}

/// "消费记录": what the user bought with money.
class ConsumeRecordTabCharge : public ConsumeRecordTabBase {
    Q_OBJECT

public:
    explicit ConsumeRecordTabCharge(QWidget* parent);

    // Adds the records below the rows already there; clearing them first is up to the caller.
    void appendRecords(
        const google::protobuf::RepeatedPtrField<nexo::qz::common::ChargeRecordDetail>& records);

private:
    QWidget* createRow(const nexo::qz::common::ChargeRecordDetail& record);
};
