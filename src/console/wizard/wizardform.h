// The first-run wizard "初次使用，请先进行简短的三步设置": the shop's name and trade, the receipt
// title and printer of the till, and the page with the code that links the shop to its WeChat
// notices. Three pages without tabs; each "下一步" stores its page before the next one shows,
// so closing the window keeps what the earlier pages stored.
#pragma once

#include "cloud/cloudapi.h"
#include "console/shell/background.h"
#include "console/wizard/qrpage.h"

#include <QDialog>
#include <QHash>
#include <QImage>
#include <QTextBrowser>

#include <atomic>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace shop::console {

class TDM;

// The browser of the code page: no menu, no links followed, and it shows only the pictures that
// were fetched with the page (it never reads a file or the network itself).
class QrBrowser : public QTextBrowser {
public:
    explicit QrBrowser(QWidget* parent = nullptr);
    void showPage(const QrPage& page);

protected:
    QVariant loadResource(int type, const QUrl& name) override;

private:
    QUrl base_;
    QHash<QString, QImage> pictures_; // by resolved address
};

class TwizardForm : public QDialog {
    Q_OBJECT
public:
    // `installedPrinters`: the printers of the system, in the order it lists them.
    TwizardForm(TDM& dm, const QStringList& installedPrinters, QWidget* parent = nullptr);
    ~TwizardForm() override;

    // The shop's profile to send once the window closed, when "完成" was pressed by a shop with
    // an id and a name.
    const std::optional<cloud::Fields>& profileMessage() const { return profile_; }
    // The code page's request is still out.
    bool loadingQrPage() const { return calls_.pending() > 0; }
    // The address the code page was asked from (empty until page 3 showed).
    const QString& qrAddress() const { return qrAddress_; }

    QStackedWidget* PageControl1;
    QWidget* TabSheet1;
    QWidget* TabSheet2;
    QWidget* TabSheet3;
    QLineEdit* shopidEdit;
    QLineEdit* shopnameEdit;
    QComboBox* shoptypeCBX;
    QPushButton* step1Btn;
    QLineEdit* printtitleEdit;
    QComboBox* printerCbx;
    QPushButton* step2Btn;
    QrBrowser* WebBrowser1;
    QPushButton* step3Btn;

    void step1BtnClick();
    void step2BtnClick();
    void step3BtnClick();

signals:
    // The code page came back (shown, or left empty when it did not come).
    void qrPageDone();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildShopPage();
    QWidget* buildPrintPage();
    QWidget* buildWechatPage();
    void showSheet(QWidget* sheet);
    void loadQrPage();
    void refreshShopInfo();

    TDM& dm_;
    std::optional<cloud::Fields> profile_;
    QString qrAddress_;
    std::shared_ptr<std::atomic<bool>> stop_ = std::make_shared<std::atomic<bool>>(false);
    BackgroundCalls calls_;
};

} // namespace shop::console
