// The till's main window, in which the whole sale happens: the member panel, the barcode field,
// the basket, the totals, the payment fields, the settle button and the status bar. It is
// worked from the keyboard.
#pragma once

#include "till/basket/addgoods.h"
#include "till/basket/basketmodel.h"
#include "till/basket/recount.h"
#include "till/keymap.h"
#include "till/member/memberlookup.h"
#include "till/member/saleslookup.h"
#include "till/placement.h"
#include "till/session.h"
#include "till/shoprules.h"
#include "till/tillsettings.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSystemTrayIcon;
class QTableView;
class QTimer;
class QToolBar;
class QToolButton;

namespace shop::till {

class BackgroundWindow;
class CloudCalls;
class CloudLink;
class GlobalHotKey;
class LatestBackupWorker;
struct ReturnTransfer;
namespace held {
struct HeldEntry;
}
class OrderRecorder;
class PickerGrid;
class PoleDisplay;
class TDM;
class ReceiptPrinter;
class TlockForm;
class TtopForm;
struct PreparedOrder;

class TmainForm : public QMainWindow {
    Q_OBJECT
public:
    TmainForm(TDM& dm, TillSession& session, QWidget* parent = nullptr);
    ~TmainForm() override;

    // Creation steps in their order, the login among them. False when nobody logged in: the
    // program then ends.
    bool FormCreate();

    TDM& dm() { return dm_; }
    BasketModel& basket() { return *basket_; }
    const TillSettings& settings() const { return settings_; }
    const ShopRules& rules() const { return rules_; }
    const ShopNames& names() const { return names_; }
    TillSession& session() { return session_; }

    // Builds the controls once; FormCreate does it, tests of single controls may call it.
    void ensureLayout();
    // Reads the settings file again and applies it (after the settings window saves).
    void readIni();
    // The window placement as the settings file keeps it.
    void writePlacement();

    // The selected basket row, -1 when none.
    int selectedRow() const;
    void selectRow(int row);

    // Sale state.
    int SaleStage = 1;
    QString OrderSerial = QStringLiteral("00000000000");
    QString fujiastr; // extra receipt text
    bool canexit = false;

    // Member values of the sale.
    bool ismember = false;
    QString card_id;
    int jifen = 0;
    QString mtype;
    double kayuE = 0;
    bool isbirthday = false;
    QString mem_tel;
    int sales_id = -1;
    QString sales_name;

    // Service switches read at start-up.
    bool wxMember = false;
    bool wxPay = false;
    bool cloudBackup = false;

    // Controls, named as the shop's other windows and the help refer to them.
    QLineEdit* cardNoEdit = nullptr;
    QLabel* mnameEdit = nullptr;
    QLabel* addupEdit = nullptr;
    QLabel* cardtypeEdit = nullptr;
    QLabel* yuEEdit = nullptr;
    QLabel* mtypeEdit = nullptr;
    QLabel* disRateEdit = nullptr;
    QLineEdit* barcodeinputEdit = nullptr;
    QLabel* liushuiLbl = nullptr;
    QTableView* ListView = nullptr;
    QLabel* totalMoneyLbl = nullptr;
    QLineEdit* totalMoneyEdit = nullptr; // hidden: the applicable total
    QLabel* goodscountLbl = nullptr;
    QLineEdit* salesEdit = nullptr;
    QLabel* salesLbl = nullptr;
    QLineEdit* realmoneyEdit = nullptr;
    QPushButton* DiscountBtn = nullptr;
    QLineEdit* receivemoneyEdit = nullptr;
    QLineEdit* kafuEdit = nullptr;
    QLineEdit* yinlianEdit = nullptr;
    QLabel* Label14 = nullptr; // the other payment's means
    QLineEdit* changeMoneyEdit = nullptr;
    QPushButton* printBtn = nullptr;
    QPushButton* printPreBtn = nullptr;
    QToolBar* toolBar = nullptr;
    QLabel* status1 = nullptr;
    QLabel* status2 = nullptr;
    QLabel* status3 = nullptr;
    QToolButton* dxBtn = nullptr;
    QToolButton* menuBtn = nullptr;
    QMenu* mainMenu = nullptr;
    QMenu* listMenu = nullptr;
    QSystemTrayIcon* trayIcon = nullptr;
    QTimer* statusTimer = nullptr;

    // Commands of the keyboard map and the buttons. Each returns whether it was carried out
    // (a key whose command does nothing here goes on to the focused field).
    virtual bool runAction(KeyAction action);

    // The daily summary window, once the view password (when the shop wants it) was given.
    virtual void openDailySummary();
    // Holds the sale in progress, once the cashier has said yes to holding it.
    virtual void HoldSale();

    void showMainWindow();
    void statusTimerTimer();
    // The view password asked before the daily summary when the shop wants it.
    bool askViewPassword();

    // ---- Taking payment and settling -------------------------------------------------------
    // "结算打印" and Page Down: records the sale, prints the receipt, clears the screen. False
    // when nothing was settled (payments short, or the sale could not be stored).
    bool printBtnClick();
    // "打印上一单": the last receipt again, also after a restart.
    void printPreBtnClick();
    // Checks the payments and works out the change.
    bool ComputeChange();
    // Empties the sale screen for the next customer.
    void ResetSale();
    // The payment fields' keys.
    void receivemoneyEditEnter();
    void kafuEditEnter();
    void kafuEditRight();
    // Leaving the card field: the card pays at most the balance and what the payable leaves.
    // False when the amount was refused (beyond what the till takes).
    bool kafuEditExit();
    void yinlianEditEnter();
    void yinlianEditEntered();
    // Puts a change into its field; a negative change empties the cash and change fields.
    void showChange(const QString& text);
    // The other means of the sale (Label14): a bank card unless the customer chooses otherwise.
    virtual QString chooseOtherMeans();
    // The sale is a counted-card use (set by the counted-card window).
    bool cika = false;
    // Points earned by the last settled sale.
    double jf_addup = 0;
    // The receipt template read at start-up.
    QString receiptTemplateText;
    // Refreshes "最新备份.nBAK" in the background after sales; stopped when the window goes.
    LatestBackupWorker& latestBackup();
    // Where the last sale's receipt went.
    QString lastPrintMessage;

    // ---- Ringing up: the barcode field, the basket, the member card and the sales person ----
    // (mainform_basket.cpp, mainform_member.cpp)

    // The goods picker over the basket: barcode, name, price.
    PickerGrid* listGrid = nullptr;
    // The member picker over the basket: name, telephone.
    PickerGrid* memberGrid = nullptr;
    // The part of the basket that a whole-order discount may not touch, as the last recount left it.
    double nodismoney = 0;

    // Enter in the barcode field: finds the typed code and adds the item, offers the picker,
    // or moves on to paying when the field is empty.
    void barcodeinputEditEnter();
    // Puts a found item into the basket (or one more piece on its line), then recounts.
    void AddGoodsToBasket(const GoodsRow& goods);
    // Prices every line again and shows the totals, the piece count, the change and the headings;
    // empties and focuses the barcode field. Returns the piece count as goodscountLbl shows it.
    QString GoodsCount();
    // Deletes the selected line and recounts; false when no line is selected.
    bool DeleteLine();
    // Spreads the payable shown in realmoneyEdit over the lines (whole-order discount, member card window).
    void moneyopt();

    // Enter in the card field: looks the member up and attaches, refuses, or offers the picker.
    void cardNoEditEnter();
    // Shows and keeps a found member's values, prices the basket for the member, and opens the
    // counted-card window for a counted card.
    void attachMember(const MemberValues& member);
    // No member for this sale any more (the card field was emptied).
    void detachMember();
    // The counted-card window for `card` (a counted card was attached); a use it accepts is
    // settled at once (mainform_dialogs.cpp).
    void openCountedCard(const QString& card);
    // Enter in the sales-person field: finds the sales person by code, then by name.
    void salesEditEnter();

    // ---- end of ringing up ----

    // ---- Sale entry dialogs: goods query, quantity, discount, sales staff, counted card ----
    // (mainform_dialogs.cpp)

    // The goods query window (F3, "查询", "商品查询 F3").
    void openGoodsQuery();
    // An item taken in the goods query window: its code goes into the barcode field and Enter
    // is pressed there, so it is rung up as if the cashier had typed it.
    void takeQueriedCode(const QString& code);
    // The quantity window for the selected line (quantity key, F7, double click, "修改数量").
    void ChangeQuantity();
    // The discount window for the whole order (discount key, F6, "打折") or for the selected
    // line (numeric-pad "/", "修改折扣").
    void OpenDiscount(bool zhengdan);
    // The sales staff window (F5).
    void openSalesForm();
    // When cash has been typed, shows the change against `payable`; false when there is no cash.
    bool showChangeFor(double payable);
    // ---- end of the sale entry dialogs ----

    // ---- Side windows: daily summary, member card, birthdays, lock screen, floating icon, help ----
    // (mainform_side.cpp)

    // The member card window (member-card key, F8); the card payment field is emptied first.
    void openMemberCard();
    // The birthday reminder (F2, "生日提醒 F2").
    void openBirthdays();
    // The help window (F1, "快捷键F1", "帮助 F1").
    void openHelp();
    // The lock screen (Alt+L, "锁屏ALT+L"); returns once a cashier has logged in again.
    void openLockScreen();
    // The lock screen is up: the window is neither hidden nor shown by F9, the tray or the icon.
    bool locked() const;
    // The member found in the member card window applied to the sale: the panel as the card
    // field fills it (without the counted-card window), every line re-priced at `disrate`,
    // then recounted and the payable spread over the lines.
    void applyCardMember(const MemberRow& member, int disrate);
    // Shows a member's values in the member panel and keeps them for the sale.
    void showMemberValues(const MemberValues& member);
    // What the side windows send out of the shop (SMS, the day-end report); tests put a fake in.
    const std::shared_ptr<CloudCalls>& cloudCalls();
    void setCloudCalls(std::shared_ptr<CloudCalls> calls);
    // The floating icon, created hidden with the window.
    TtopForm* topForm() const { return topForm_.get(); }
    // The window goes behind the floating icon (closing it with `showIco`, F9).
    void hideToIcon();
    // The window comes back from the icon or the tray; the icon goes.
    void showFromIcon();
    // The tray icon's menu, also the floating icon's: "显示收银窗口", "退出".
    QMenu* makeTrayMenu();
    // One second after the window was created, once: the help while no receipt was ever
    // printed (the cloud link resends unsent orders on its own timer).
    QTimer* startupTimer = nullptr;
    void startupTimerTimer();
    // ---- end of the side windows ----

    // ---- Held sales, returns, cash box and shift handover ----
    // (mainform_held.cpp, mainform_returns.cpp, mainform_shift.cpp)

    // F12: the recall window of the held sales.
    void RecallSale();
    // A recalled held sale back on the screen: its lines exactly as held, the card, member flag,
    // points, discount and sales person; never a balance, card payment or birthday.
    void qudan(const held::HeldEntry& entry, const std::vector<BasketLine>& lines);
    // "退货": the return window.
    void ToolButton5Click();
    // The return window's lines go into the basket with the returned sale's member and sales person.
    void takeReturn(const ReturnTransfer& transfer);
    // Lines taken back from receipt `receipt` that wait in the basket or in a held sale.
    std::vector<BasketLine> pendingReturnLines(const QString& receipt);
    // "钱箱": the cash box window.
    void ToolButton13Click();
    // "交班", "注销交班": the next cashier logs in; the previous one stays when nobody does.
    void zhuxiaoClick();
    // ---- end of held sales, returns, cash box and shift handover ----

    // ---- Cloud link: WeChat Pay, order upload, notices, SMS, cloud backup (mainform_cloud.cpp) ----

    // The cloud's part of the start: the SMS service and its button, the resend of unsent orders
    // a second later.
    void startCloudLink();
    // Settlement step 2: a WeChat payment is charged before anything is written. False when it
    // failed: the cashier is told and sent to the cash field, the basket stays.
    bool chargeOtherMeans();
    // Just before an order is written: it is marked as being offered, so that the resend of
    // unsent orders leaves it to this sale. Answers the order's `send` (0: the upload follows).
    int orderBeingRecorded(const PreparedOrder& order);
    // The settlement's order could not be written: it is no longer being offered.
    void orderNotRecorded(const QString& orderId);
    // After the order was committed: the upload (its acceptance marks the order sent) and the
    // member's QR picture for this receipt, within one time-out together.
    void afterOrderCommitted(const PreparedOrder& order);
    // The receipt's QR picture: the member's on that member's receipt, the shop's own on others.
    void applyReceiptQr(ReceiptPrinter& printer, bool lastReceipt = false);
    // Settlement step 12: the member's and the shop's notices and the SMS, in the background.
    void sendSaleNotices(const PreparedOrder& order);
    // Each show of the window with the cloud backup on: a backup in the background.
    void startCloudBackup();
    // Sends one SMS now and logs it; its status text. With SMS off: "请先登录，然后再发短信".
    QString sendMsg(const QString& mobile, const QString& Msg);
    // The SMS button: the SMS window.
    void dxBtnClick();
    CloudLink& cloudLink();

private:
    std::unique_ptr<CloudLink> cloud_;

public:
    // ---- end of the cloud link ----

signals:
    // After the creation steps, for the parts that start with the window.
    void created();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildLayout();
    void connectPaymentFields();
    bool settleSale();
    bool settling_ = false;
    bool paymentFieldHasFocus() const;
    // Focus and mouse events of the payment fields.
    void paymentFieldEvent(QObject* watched, QEvent* event);
    // Says why a typed payment is not taken, empties its field and puts the cashier back there.
    void refusePayment(QLineEdit* field, const QString& message);
    // The other payment's amount is selected again when the click that entered the field ends.
    bool selectOtherOnRelease_ = false;
    void buildMenusAndTray();
    void applyPlacement();
    // Places the window by `saved` on a screen that exists, wholly visible with its frame.
    void placeOnScreen(const SavedPlacement& saved);
    // After the window was shown (and got its frame): brought back onto the screen if needed.
    void keepOnScreen();
    void readServiceSwitches();
    bool handleKey(QKeyEvent* event);
    KeyState keyState(const QKeyEvent* event) const;
    void resetSaleDisplay();
    // While a statement waits for another program's lock: the wait cursor and a word in status1.
    void showDatabaseWait(bool waiting);
    QString statusBeforeWait_;

    TDM& dm_;
    TillSession& session_;
    TillSettings settings_;
    ShopRules rules_;
    ShopNames names_;
    BasketModel* basket_;
    std::unique_ptr<GlobalHotKey> hotKey_;
    // Keeps the settlement's statements prepared from one sale to the next.
    std::unique_ptr<OrderRecorder> recorder_;
    std::unique_ptr<LatestBackupWorker> latestBackup_;

    // ---- Ringing up (mainform_basket.cpp, mainform_member.cpp) ----
    // How a key press in one of the sale's own fields is handled, before the keyboard map.
    enum class FieldKey {
        Map,   // not the field's: the keyboard map decides
        Field, // the field handles it itself; the map leaves it alone
        Done,  // handled here
    };
    FieldKey saleFieldKey(QWidget* widget, QKeyEvent* event);
    FieldKey memberFieldKey(QWidget* widget, QKeyEvent* event);
    // Keys of the payment fields and of "结算打印" (mainform_settle.cpp).
    FieldKey paymentFieldKey(QWidget* widget, QKeyEvent* event);
    void buildSaleFields();
    void focusMoved(QWidget* old, QWidget* now);
    void memberFocusMoved(QWidget* old, QWidget* now);
    RecountInput recountInput() const;
    SaleTerms saleTerms() const;
    std::optional<TypedPriceQuantity> askPriceAndQuantity();
    void addToBasket(const GoodsRow& goods, const std::optional<ItemPrices>& prices);
    void offerGoods(const std::vector<GoodsRow>& rows);
    void offerMembers(const std::vector<MemberRow>& rows);
    void pickGoods(const QString& goodsId);
    void pickMember(const QString& cardId);
    // Runs `work`; an error of the database engine is shown as its message, and the sale stays as it was.
    void showingEngineErrors(const std::function<void()>& work);
    // Shows `text` in a field unless it shows it already (no new layout of the same text).
    static void showText(QLineEdit* field, const QString& text);
    static void showText(QLabel* field, const QString& text);
    // Empties a field of the sale without keeping the edit in its undo history.
    static void emptyField(QLineEdit* field);
    GoodsLookup& goodsLookup();
    GoodsAdder& goodsAdder();
    MemberLookup& memberLookup();
    SalesLookup& salesLookup();
    std::unique_ptr<GoodsLookup> goodsLookup_;
    std::unique_ptr<GoodsAdder> goodsAdder_;
    std::unique_ptr<MemberLookup> memberLookup_;
    std::unique_ptr<SalesLookup> salesLookup_;
    // Ended with the window: focus moves while its widgets are torn down are not its business.
    QMetaObject::Connection focusWatch_;
    // ---- end of ringing up ----

    // ---- Counter hardware and till settings: pole display, cash drawer, settings window,
    // background window (mainform_settings.cpp) ----
public:
    // Insert: opens the cash drawer. A failure is told; the sale stays as it is.
    void OpenCashDrawer();
    // "设置": the settings window, modal.
    void ToolButton2Click();
    // What the settings window applies at once: the background window with `picture` tiled, or
    // none; the window over the whole screen or back to its own place.
    void applyBackground(bool on, const QString& picture);
    void applyFullScreen(bool on);
    // A picture setting ("logo", "QRcode", "pic") the settings window has just written.
    void pictureSettingWritten(const QString& key, const QString& value);
    // The display on the port of the settings, or released when they do not use one.
    void applyPoleDisplay();
    BackgroundWindow* backgroundWindow() const { return backgroundWindow_.get(); }

private:
    // The payment fields feed the display (from ensureLayout).
    void connectPoleDisplay();
    // Everything readIni applies beyond the hints: hue, background, full screen, display.
    void applyTillSettings();
    // The window closes: hidden, the display is cleared; ending, its port is released too.
    void poleDisplayClosing(bool ending);
    std::unique_ptr<PoleDisplay> poleDisplay_;
    std::unique_ptr<BackgroundWindow> backgroundWindow_;
    bool fullScreenBySetting_ = false;
    // ---- end of counter hardware and till settings ----
    // ---- Side windows (mainform_side.cpp) ----
    void createTopForm();
    // A key of the keyboard map is being handled (not the tool bar or the menu).
    bool fromKeyboard_ = false;
    std::shared_ptr<CloudCalls> cloudCalls_;
    std::unique_ptr<TtopForm> topForm_;
    QPointer<TlockForm> lockForm_;
    // ---- end of the side windows ----
};

} // namespace shop::till
