/*
 * Declares the tab that turns consumption records into rows and names the badge pictures its
 * amounts use.
 */
#pragma once

#include "commerce/views/ConsumeRecordTabBase.h"

#include <google/protobuf/repeated_ptr_field.h>

namespace nexo::qz::common {
class ConsumeRecordDetail;
}

/// "货币消耗记录": what coins and energy were spent on, each amount with its badge.
class ConsumeRecordTabConsume : public ConsumeRecordTabBase {
    Q_OBJECT

public:
    // Resource paths of the badges. createRow picks one by the record's goods type; other types
    // get no badge.
    static constexpr const char* kTokenBadge =
        ":/Lumiaro/resources/icon_membership_token_badge.png";
    static constexpr const char* kCoinBadge = ":/Lumiaro/resources/icon_membership_coin_badge.png";

    explicit ConsumeRecordTabConsume(QWidget* parent);

    // Adds one row per record, in the order given, after the rows already in the list.
    void appendRecords(
        const google::protobuf::RepeatedPtrField<nexo::qz::common::ConsumeRecordDetail>& records);

private:
    QWidget* createRow(const nexo::qz::common::ConsumeRecordDetail& record);
};
