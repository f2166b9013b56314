// The member card field, the member panel, the member picker and the sales-person field of the
// till's main window.
#include "db/messages.h"
#include "till/mainform.h"
#include "till/pickergrid.h"
#include "till/startup/tdm.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>

namespace shop::till {

// Only Return or Enter in the card field or the sales-person field is handled here; every other
// key, and every other field, goes to the map.
TmainForm::FieldKey TmainForm::memberFieldKey(QWidget* widget, QKeyEvent* event) {
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        return FieldKey::Map;
    if (widget == cardNoEdit) {
        // An empty card field while paying leaves Enter to the window: on to the cash.
        if (SaleStage == 2 && cardNoEdit->text().trimmed().isEmpty())
            return FieldKey::Map;
        // The field has dealt with the key, so the map never sees it.
        cardNoEditEnter();
        return FieldKey::Done;
    }
    if (widget == salesEdit) {
        salesEditEnter();
        return FieldKey::Done;
    }
    return FieldKey::Map;
}

// Called when the focus moves. Entering the card field shows a hint. Leaving it with nothing typed
// shows the no-card message. Leaving it during a member sale puts the attached card number back
// over whatever was typed.
void TmainForm::memberFocusMoved(QWidget* old, QWidget* now) {
    if (now == cardNoEdit && old != cardNoEdit)
        status1->setText(QStringLiteral("按回车键确认输入"));
    if (old == cardNoEdit && now != cardNoEdit) {
        if (cardNoEdit->text().isEmpty())
            status1->setText(QStringLiteral("无会员卡收银"));
        else if (ismember)
            showText(cardNoEdit, card_id);
    }
}

// Made on first use over the till's connection; later calls get the same object back.
MemberLookup& TmainForm::memberLookup() {
    if (!memberLookup_)
        memberLookup_ = std::make_unique<MemberLookup>(dm_.connection());
    return *memberLookup_;
}

SalesLookup& TmainForm::salesLookup() {
    if (!salesLookup_)
        salesLookup_ = std::make_unique<SalesLookup>(dm_.connection());
    return *salesLookup_;
}

void TmainForm::cardNoEditEnter() {
    const QString typed = cardNoEdit->text().trimmed();
    // An empty card field hands Enter on to the barcode field.
    if (typed.isEmpty()) {
        barcodeinputEdit->setFocus();
        return;
    }
    // Database errors from the lookup are dealt with by showingEngineErrors; the result then takes
    // one of four paths.
    showingEngineErrors([&] {
        const CardLookupResult found = memberLookup().lookUp(typed, rules_.discountPolicy);
        switch (found.outcome) {
        case CardLookupResult::Outcome::NotFound:
            // No match only empties the field; no message is shown here.
            emptyField(cardNoEdit);
            break;
        case CardLookupResult::Outcome::Several:
            // Several matches go to the picker grid, which is laid over the basket list.
            offerMembers(found.rows);
            break;
        case CardLookupResult::Outcome::Refused:
            ShowNotice(found.notice, this);
            cardNoEdit->setFocus();
            // The card number stays in the field, selected, so the next typing replaces it.
            cardNoEdit->selectAll();
            break;
        case CardLookupResult::Outcome::Attached:
            attachMember(found.member);
            break;
        }
    });
}

void TmainForm::offerMembers(const std::vector<MemberRow>& rows) {
    std::vector<PickRow> offered;
    offered.reserve(rows.size());
    for (const MemberRow& member : rows)
        offered.push_back({member.cardId, {member.name, member.tel}});
    memberGrid->offer(std::move(offered), ListView->geometry());
}

void TmainForm::pickMember(const QString& cardId) {
    // The chosen card goes through the card field's Enter again, checks included.
    cardNoEdit->setText(cardId);
    cardNoEdit->setFocus();
    memberGrid->putAway();
    cardNoEditEnter();
}

void TmainForm::attachMember(const MemberValues& member) {
    showMemberValues(member);
    // Lines with a member price take it now; the recount puts the focus into the barcode field.
    GoodsCount();
    // A counted-card member goes straight on to the counted-card window once the member values are
    // shown.
    if (member.countedCard)
        openCountedCard(member.cardId);
}

void TmainForm::detachMember() {
    // Clears all member state back to none, points and card balance to 0 included.
    ismember = false;
    isbirthday = false;
    card_id.clear();
    jifen = 0;
    mtype.clear();
    kayuE = 0;
    for (QLabel* field : {mnameEdit, addupEdit, cardtypeEdit, yuEEdit, mtypeEdit, disRateEdit})
        field->clear();
    // A card payment typed for the member who has gone would still be counted as paid.
    emptyField(kafuEdit);
    kafuEdit->setEnabled(false);
    // The basket's column titles go back to their non-member form.
    basket_->setMemberHeadings(false);
}

void TmainForm::salesEditEnter() {
    const QString typed = salesEdit->text().trimmed();
    if (typed.isEmpty()) {
        receivemoneyEdit->setFocus();
        return;
    }
    showingEngineErrors([&] {
        // A match sets the id and name and moves the focus on to the cash field.
        if (const std::optional<SalesPerson> person = salesLookup().find(typed)) {
            sales_id = int(person->salesId);
            sales_name = person->salesName;
            status3->setText(QStringLiteral("销售:") + sales_name);
            salesLbl->setText(sales_name);
            receivemoneyEdit->setFocus();
            return;
        }
        ShowNotice(SalesLookup::notFoundMessage(), this);
        emptyField(salesEdit);
        // FormCreate disables this field when the sales table has no rows, so the focus comes back
        // here only when it can be typed into.
        if (salesEdit->isEnabled())
            salesEdit->setFocus();
        sales_id = -1;
        sales_name.clear();
        status3->setText(QStringLiteral("销售:"));
        salesLbl->setText(QStringLiteral("N/A"));
    });
}

} // namespace shop::till
