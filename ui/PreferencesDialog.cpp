/*
 * Runs the Preferences window. A four-entry tree selects a page in a stacked widget by row, so the
 * tree entries, the order of pages_ and the Page enum must all agree. Fill copies
 * app_.core.Prefs() into the widgets on every Open, so edits from a cancelled window are dropped.
 * Store checks the expiry and the database fields before it changes anything, then writes every
 * field and saves the INI, rolling the in-memory settings back if the save fails. accept closes
 * only after Store succeeds. The proxy pages can fill their fields from the environment or run a
 * connection test through an HttpClient that is kept for reuse.
 */
#include "ui/PreferencesDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <set>
#include <tuple>

#include "application/Application.h"
#include "core/PreferencesValues.h"
#include "core/net/HttpClient.h"
#include "core/text/ProxyDiscovery.h"
#include "ui/CodePageValidator.h"
#include "ui/MessageBoxes.h"
#include "ui/QtText.h"

namespace quillon {

namespace {

// Used both as the test client's expiry and as the wait given to RunConnectionTest. It is
// independent of the user's HTTP_Expire setting.
constexpr int kTestTimeoutSeconds = 10;
constexpr const char* kTestFile = "test.txt";

// The box starts with no item chosen (index -1). ChosenType turns that state into an empty type,
// and the proxy hint describes an empty type as a direct connection.
QComboBox* TypeChoice(const QString& name, std::span<const std::string_view> types, QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    for (std::string_view type : types) box->addItem(FromCodePage(type));
    box->setCurrentIndex(-1);
    box->setMinimumWidth(140);
    return box;
}

// With no choice this gives "", which Store writes as the proxy type. Otherwise it gives the
// chosen name converted back to the code page.
std::string ChosenType(const QComboBox* box) {
    return box->currentIndex() < 0 ? std::string() : ToCodePage(box->currentText());
}

// The text looks dimmed because the Disabled WindowText colour is copied into the normal palette,
// while the label itself stays enabled.
QLabel* Hint(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setObjectName("hint");
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, palette.color(QPalette::Disabled, QPalette::WindowText));
    label->setPalette(palette);
    return label;
}

// A page: its groups one under the other, the hint at the bottom.
QWidget* MakePage(const QString& name, QWidget* parent) {
    // Every Build*Page fetches this layout with a static_cast to QVBoxLayout, so the layout must
    // stay a QVBoxLayout.
    auto* page = new QWidget(parent);
    page->setObjectName(name);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    return page;
}

// Fields widen with the window, and captions are right-aligned against them.
QFormLayout* MakeForm(QGroupBox* group) {
    auto* form = new QFormLayout(group);
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return form;
}

} // namespace

PreferencesDialog::PreferencesDialog(Application& app, QWidget* parent) : QDialog(parent), app_(app) {
    setObjectName("preferencesDialog");
    setWindowTitle(tr("Preferences"));

    tree_ = new QTreeWidget(this);
    tree_->setObjectName("preferencesTree");
    tree_->setHeaderHidden(true);
    tree_->setRootIsDecorated(false);
    tree_->setSelectionMode(QAbstractItemView::SingleSelection);
    // The tree's row order must match both the pages_ insertion order and the Page enum, because
    // the row index is used directly as the page index.
    for (const char* entry : {"SMTP Settings", "Proxy Settings", "FTP Settings", "General"})
        tree_->addTopLevelItem(new QTreeWidgetItem(QStringList{tr(entry)}));
    tree_->setFixedWidth(130);

    pages_ = new QStackedWidget(this);
    pages_->setObjectName("preferencesPages");
    pages_->addWidget(BuildSmtpPage());
    pages_->addWidget(BuildProxyPage());
    pages_->addWidget(BuildFtpPage());
    pages_->addWidget(BuildGeneralPage());
    // The item can be null, for example when the tree loses its current item; the page is then
    // left as it is.
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (item) pages_->setCurrentIndex(tree_->indexOfTopLevelItem(item));
    });

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName("preferencesButtons");
    buttons->button(QDialogButtonBox::Ok)->setText(tr("OK"));
    buttons->button(QDialogButtonBox::Ok)->setObjectName("okButton");
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    buttons->button(QDialogButtonBox::Cancel)->setText(tr("Cancel"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("cancelButton");
    // OK goes to the overridden accept, which closes only if Store succeeds. Cancel closes without
    // storing, and the next Fill reloads from the settings.
    connect(buttons, &QDialogButtonBox::accepted, this, &PreferencesDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &PreferencesDialog::reject);

    auto* body = new QHBoxLayout;
    body->addWidget(tree_);
    body->addWidget(pages_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addWidget(buttons);
    resize(600, 380);
}

PreferencesDialog::~PreferencesDialog() = default;

// The validator's refusal message names the field as "The password" or "The setting". The edit is
// parented to the dialog, and the form it is added to places it.
QLineEdit* PreferencesDialog::AddLine(const QString& name, bool password) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(name);
    if (password) edit->setEchoMode(QLineEdit::Password);
    CodePageValidator::Install(edit, password ? tr("The password") : tr("The setting"), password);
    return edit;
}

QCheckBox* PreferencesDialog::AddCheck(const QString& name, const QString& text) {
    auto* check = new QCheckBox(text, this);
    check->setObjectName(name);
    return check;
}

// Only toggles enable or disable the pair. Fill sets the initial state itself, because a box that
// keeps its state sends no toggled.
void PreferencesDialog::BindAuth(QCheckBox* check, QLineEdit* user, QLineEdit* password) {
    connect(check, &QCheckBox::toggled, this, [user, password](bool on) {
        user->setEnabled(on);
        password->setEnabled(on);
    });
}

QWidget* PreferencesDialog::BuildSmtpPage() {
    QWidget* page = MakePage("smtpPage", this);
    auto* smtp = new QGroupBox(tr("SMTP"), page);
    QFormLayout* form = MakeForm(smtp);
    smtpServer_ = AddLine("smtpServer");
    smtpPort_ = AddLine("smtpPort");
    smtpPort_->setMaximumWidth(80);
    form->addRow(tr("SMTP server:"), smtpServer_);
    form->addRow(tr("Port:"), smtpPort_);

    auto* auth = new QGroupBox(tr("Authentication"), page);
    QFormLayout* authForm = MakeForm(auth);
    smtpAuth_ = AddCheck("smtpAuth", tr("SMTP requires authentication"));
    smtpUser_ = AddLine("smtpUser");
    smtpPassword_ = AddLine("smtpPassword", true);
    authForm->addRow(smtpAuth_);
    authForm->addRow(tr("SMTP user:"), smtpUser_);
    authForm->addRow(tr("SMTP password:"), smtpPassword_);
    BindAuth(smtpAuth_, smtpUser_, smtpPassword_);

    // Relies on MakePage having installed a QVBoxLayout on the page.
    auto* layout = static_cast<QVBoxLayout*>(page->layout());
    layout->addWidget(smtp);
    layout->addWidget(auth);
    layout->addStretch(1);
    layout->addWidget(Hint(tr("The outgoing mail server that sends the e-mail submissions. "
                              "Ask your provider for its name and port."),
                           page));
    return page;
}

QWidget* PreferencesDialog::BuildProxyPage() {
    QWidget* page = MakePage("proxyPage", this);
    auto* proxy = new QGroupBox(tr("Proxy"), page);
    QFormLayout* form = MakeForm(proxy);
    proxyServer_ = AddLine("proxyServer");
    proxyPort_ = AddLine("proxyPort");
    proxyPort_->setMaximumWidth(80);
    // A type stays empty unless one is chosen; see ChosenType.
    proxyType_ = TypeChoice("proxyType", HttpProxyTypes(), this);
    form->addRow(tr("Proxy server:"), proxyServer_);
    form->addRow(tr("Port:"), proxyPort_);
    form->addRow(tr("Type:"), proxyType_);
    proxyBypass_ = AddLine("proxyBypass");
    proxyBypass_->setPlaceholderText(tr("localhost, .example.org"));
    proxyBypass_->setToolTip(
        tr("Hosts reached without the proxy, separated by commas: names, domains "
           "(\".example.org\") and addresses; * for all."));
    form->addRow(tr("No proxy for:"), proxyBypass_);

    auto* auth = new QGroupBox(tr("Authentication"), page);
    QFormLayout* authForm = MakeForm(auth);
    proxyAuth_ = AddCheck("proxyAuth", tr("Proxy requires Authentication"));
    proxyUser_ = AddLine("proxyUser");
    proxyPassword_ = AddLine("proxyPassword", true);
    authForm->addRow(proxyAuth_);
    authForm->addRow(tr("Proxy user:"), proxyUser_);
    authForm->addRow(tr("Proxy password:"), proxyPassword_);
    BindAuth(proxyAuth_, proxyUser_, proxyPassword_);

    auto* detect = new QPushButton(tr("Autodetect Proxy Settings"), page);
    detect->setObjectName("autodetectProxyButton");
    // With auto-default off, Enter in a field still triggers OK, the dialog's default, instead of
    // this button.
    detect->setAutoDefault(false);
    connect(detect, &QPushButton::clicked, this, &PreferencesDialog::AutodetectProxy);
    auto* test = new QPushButton(tr("Test Settings"), page);
    test->setObjectName("testSettingsButton");
    test->setAutoDefault(false);
    // The returned ConnectionTestResult is discarded when started from the button; the result has
    // already been shown in a message box.
    connect(test, &QPushButton::clicked, this, [this] { TestSettings(); });
    auto* actions = new QHBoxLayout;
    actions->addWidget(detect);
    actions->addWidget(test);
    actions->addStretch(1);

    auto* layout = static_cast<QVBoxLayout*>(page->layout());
    layout->addWidget(proxy);
    layout->addWidget(auth);
    layout->addLayout(actions);
    layout->addStretch(1);
    layout->addWidget(Hint(tr("The proxy that web requests go through. Leave the type empty "
                              "to connect directly."),
                           page));
    return page;
}

QWidget* PreferencesDialog::BuildFtpPage() {
    QWidget* page = MakePage("ftpPage", this);
    auto* ftp = new QGroupBox(tr("FTP"), page);
    QFormLayout* form = MakeForm(ftp);
    // The fields on this page belong to the FTP proxy and map to the FTPProxy_ settings in Fill
    // and Store.
    ftpServer_ = AddLine("ftpProxyServer");
    ftpPort_ = AddLine("ftpProxyPort");
    ftpPort_->setMaximumWidth(80);
    ftpType_ = TypeChoice("ftpProxyType", FtpProxyTypes(), this);
    form->addRow(tr("Proxy server:"), ftpServer_);
    form->addRow(tr("Port:"), ftpPort_);
    form->addRow(tr("Type:"), ftpType_);

    auto* auth = new QGroupBox(tr("Authentication"), page);
    QFormLayout* authForm = MakeForm(auth);
    ftpAuth_ = AddCheck("ftpProxyAuth", tr("Proxy Requires Authentication"));
    ftpUser_ = AddLine("ftpProxyUser");
    ftpPassword_ = AddLine("ftpProxyPassword", true);
    authForm->addRow(ftpAuth_);
    authForm->addRow(tr("Proxy user:"), ftpUser_);
    authForm->addRow(tr("Proxy password:"), ftpPassword_);
    BindAuth(ftpAuth_, ftpUser_, ftpPassword_);

    auto* detect = new QPushButton(tr("Autodetect FTP Proxy Settings"), page);
    detect->setObjectName("autodetectFtpProxyButton");
    detect->setAutoDefault(false);
    connect(detect, &QPushButton::clicked, this, &PreferencesDialog::AutodetectFtpProxy);
    auto* actions = new QHBoxLayout;
    actions->addWidget(detect);
    actions->addStretch(1);

    auto* layout = static_cast<QVBoxLayout*>(page->layout());
    layout->addWidget(ftp);
    layout->addWidget(auth);
    layout->addLayout(actions);
    layout->addStretch(1);
    layout->addWidget(Hint(tr("The proxy that FTP transfers (PAD upload, site database "
                              "update) go through."),
                           page));
    return page;
}

QWidget* PreferencesDialog::BuildGeneralPage() {
    QWidget* page = MakePage("generalPage", this);
    auto* general = new QGroupBox(tr("General"), page);
    auto* box = new QVBoxLayout(general);

    expire_ = AddLine("httpExpire");
    expire_->setMaxLength(3);
    // The validator and the length of 3 limit typing, but text the validator only calls
    // intermediate, such as an empty field, can remain. Store therefore checks again with
    // ParseHttpExpire.
    expire_->setValidator(new QIntValidator(1, 999, expire_));
    expire_->setMaximumWidth(50);
    auto* expireRow = new QHBoxLayout;
    expireRow->addWidget(new QLabel(tr("HTTP Session expires after:"), general));
    expireRow->addWidget(expire_);
    expireRow->addWidget(new QLabel(tr("seconds"), general));
    expireRow->addStretch(1);
    box->addLayout(expireRow);

    hideUnsuitable_ = AddCheck("hideUnsuitable", tr("Auto-hide all unsuitable sites"));
    updateOnStart_ = AddCheck("updateOnStart", tr("Update the site database every time the program starts"));
    showUpdateReport_ = AddCheck("showUpdateReport", tr("Show a detailed database updating report"));
    validateLinks_ = AddCheck("validateLinks", tr("Validate links before submission"));
    autocheck_ = AddCheck("autocheck", tr("Auto-select failed sites during resubmission"));
    playSound_ = AddCheck("playSound", tr("Play the sound on submission is completion"));
    for (QCheckBox* check :
         {hideUnsuitable_, updateOnStart_, showUpdateReport_, validateLinks_, autocheck_, playSound_})
        box->addWidget(check);

    auto* database = new QGroupBox(tr("Site Database"), page);
    database->setObjectName("databaseGroup");
    QFormLayout* databaseForm = MakeForm(database);
    databaseServer_ = AddLine("databaseServer");
    databaseServer_->setPlaceholderText(tr("https://db.example.org"));
    databaseAccount_ = AddLine("databaseAccount");
    // The key is masked like the passwords; the server and account name are shown in the clear.
    databaseKey_ = AddLine("databaseKey", true);
    databaseForm->addRow(tr("Database server:"), databaseServer_);
    databaseForm->addRow(tr("Account name:"), databaseAccount_);
    databaseForm->addRow(tr("Account key:"), databaseKey_);

    auto* layout = static_cast<QVBoxLayout*>(page->layout());
    layout->addWidget(general);
    layout->addWidget(database);
    layout->addStretch(1);
    layout->addWidget(Hint(tr("A web request that takes longer than the session time is "
                              "given up (1 to 999 seconds). \"Update Site Database\" in the "
                              "Tools menu fetches the site database from the database server."),
                           page));
    return page;
}

void PreferencesDialog::ShowPage(int page) {
    // Making the tree item current sends currentItemChanged, which also switches the page. The
    // explicit setCurrentIndex covers the case where the item was already current and no signal is
    // sent.
    if (QTreeWidgetItem* item = tree_->topLevelItem(page)) tree_->setCurrentItem(item);
    pages_->setCurrentIndex(page);
}

void PreferencesDialog::Fill() {
    const Settings& s = app_.core.Prefs();
    smtpServer_->setText(FromCodePage(s.SMTP_Server));
    smtpPort_->setText(FromCodePage(s.SMTP_Port));
    smtpAuth_->setChecked(s.SMTP_Auth);
    smtpUser_->setText(FromCodePage(s.SMTP_Login));
    smtpPassword_->setText(FromCodePage(s.SMTP_Password));

    proxyServer_->setText(FromCodePage(s.Proxy_Server));
    proxyPort_->setText(FromCodePage(s.Proxy_Port));
    // The stored type text is turned back into a combo index against the same list the combo was
    // filled from.
    proxyType_->setCurrentIndex(ProxyTypeIndex(HttpProxyTypes(), s.Proxy_Type));
    proxyAuth_->setChecked(s.Proxy_Auth);
    proxyUser_->setText(FromCodePage(s.Proxy_User));
    proxyPassword_->setText(FromCodePage(s.Proxy_Password));
    proxyBypass_->setText(FromCodePage(s.Proxy_Bypass));

    ftpServer_->setText(FromCodePage(s.FTPProxy_Server));
    ftpPort_->setText(FromCodePage(s.FTPProxy_Port));
    ftpType_->setCurrentIndex(ProxyTypeIndex(FtpProxyTypes(), s.FTPProxy_Type));
    ftpAuth_->setChecked(s.FTPProxy_Auth);
    ftpUser_->setText(FromCodePage(s.FTPProxy_User));
    ftpPassword_->setText(FromCodePage(s.FTPProxy_Password));

    expire_->setText(QString::number(s.HTTP_Expire));
    hideUnsuitable_->setChecked(s.Hide_UnSuitable);
    updateOnStart_->setChecked(s.Update_On_Start);
    // The box and the setting have opposite senses: a checked "show report" box means
    // Skip_Update_Report is false.
    showUpdateReport_->setChecked(!s.Skip_Update_Report);
    validateLinks_->setChecked(s.Validate_Links);
    autocheck_->setChecked(s.Autocheck);
    playSound_->setChecked(s.Play_Sound);
    databaseServer_->setText(FromCodePage(s.Database_Server));
    databaseAccount_->setText(FromCodePage(s.Database_Account));
    databaseKey_->setText(FromCodePage(s.Database_Key));

    // toggled() is not sent when a box keeps its state.
    for (auto [check, user, password] :
         {std::tuple{smtpAuth_, smtpUser_, smtpPassword_}, std::tuple{proxyAuth_, proxyUser_, proxyPassword_},
          std::tuple{ftpAuth_, ftpUser_, ftpPassword_}}) {
        // Without this, a box left unchecked by both the constructor and the settings would leave
        // its user and password fields enabled.
        user->setEnabled(check->isChecked());
        password->setEnabled(check->isChecked());
    }
    // Open calls ShowPage again with the requested page right after this.
    ShowPage(kSmtpPage);
}

bool PreferencesDialog::Store() {
    // The check comes before anything is assigned, so a bad value leaves the settings untouched.
    // Values 0 and 1000 are refused; 1 and 999 pass.
    const std::optional<int> expire = ParseHttpExpire(ToCodePage(expire_->text()));
    if (!expire) {
        ShowPage(kGeneralPage);
        expire_->setFocus();
        MessageBoxes::Error(this, tr("The HTTP session time must be a whole number of seconds "
                                     "from 1 to 999."));
        return false;
    }
    // The database account is sent as it is typed: a character the code page
    // cannot hold is refused, not changed.
    std::string database[3];
    // Each entry pairs an edit with the name used in its refusal message and the slot for the
    // converted bytes. All three are converted and trimmed before any setting is written, so one
    // refusal changes nothing.
    const std::tuple<QLineEdit*, QString, std::string*> databaseFields[] = {
        {databaseServer_, tr("Database server"), &database[0]},
        {databaseAccount_, tr("Account name"), &database[1]},
        {databaseKey_, tr("Account key"), &database[2]}};
    for (const auto& [edit, what, out] : databaseFields) {
        QString refusal;
        const std::optional<std::string> bytes = ToCodePageChecked(edit->text().trimmed(), what, &refusal);
        if (!bytes) {
            ShowPage(kGeneralPage);
            edit->setFocus();
            MessageBoxes::Error(this, refusal);
            return false;
        }
        *out = *bytes;
    }
    Settings& s = app_.core.Prefs();
    // A full copy, so a failed save can restore every field at once.
    const Settings before = s;
    s.SMTP_Server = ToCodePage(smtpServer_->text());
    s.SMTP_Port = ToCodePage(smtpPort_->text());
    s.SMTP_Auth = smtpAuth_->isChecked();
    s.SMTP_Login = ToCodePage(smtpUser_->text());
    s.SMTP_Password = ToCodePage(smtpPassword_->text());

    s.Proxy_Server = ToCodePage(proxyServer_->text());
    s.Proxy_Port = ToCodePage(proxyPort_->text());
    s.Proxy_Type = ChosenType(proxyType_);
    s.Proxy_Auth = proxyAuth_->isChecked();
    s.Proxy_User = ToCodePage(proxyUser_->text());
    s.Proxy_Password = ToCodePage(proxyPassword_->text());
    // Spaces are dropped: "localhost, .example.org" is stored as "localhost,.example.org".
    s.Proxy_Bypass = ToCodePage(proxyBypass_->text().remove(QLatin1Char(' ')));

    s.FTPProxy_Server = ToCodePage(ftpServer_->text());
    s.FTPProxy_Port = ToCodePage(ftpPort_->text());
    s.FTPProxy_Type = ChosenType(ftpType_);
    s.FTPProxy_Auth = ftpAuth_->isChecked();
    s.FTPProxy_User = ToCodePage(ftpUser_->text());
    s.FTPProxy_Password = ToCodePage(ftpPassword_->text());

    s.HTTP_Expire = *expire;
    s.Hide_UnSuitable = hideUnsuitable_->isChecked();
    s.Update_On_Start = updateOnStart_->isChecked();
    // Inverted again, mirroring Fill.
    s.Skip_Update_Report = !showUpdateReport_->isChecked();
    s.Validate_Links = validateLinks_->isChecked();
    s.Autocheck = autocheck_->isChecked();
    s.Play_Sound = playSound_->isChecked();
    s.Database_Server = database[0];
    s.Database_Account = database[1];
    s.Database_Key = database[2];

    // SettingsChanged is only called after the file was written. On failure the window stays open
    // because accept sees false.
    if (!MessageBoxes::Guard(this, [this] { app_.core.SaveINI(); })) {
        s = before; // what is in memory stays what the file holds
        return false;
    }
    app_.SettingsChanged();
    return true;
}

void PreferencesDialog::accept() {
    if (Store()) QDialog::accept();
}

void PreferencesDialog::AutodetectProxy() {
    // server and port start as the current field text and are passed to SplitProxyText with the
    // environment's proxy. When it gives false, the fields are left as they were.
    std::string server = ToCodePage(proxyServer_->text());
    std::string port = ToCodePage(proxyPort_->text());
    if (!SplitProxyText(ReadHttpProxy(), server, port)) return;
    proxyServer_->setText(FromCodePage(server));
    proxyPort_->setText(FromCodePage(port));
    // The user and password written in the address, and the hosts that
    // no_proxy sends around it, come along.
    const ProxyCredentials credentials = ReadHttpProxyCredentials();
    // Authentication is only switched on here, never off. A proxy without a user leaves the auth
    // box and its fields as they were.
    if (!credentials.user.empty()) {
        proxyAuth_->setChecked(true);
        proxyUser_->setText(FromCodePage(credentials.user));
        proxyPassword_->setText(FromCodePage(credentials.password));
    }
    // The bypass field is always replaced, even when ReadNoProxy gives empty text.
    proxyBypass_->setText(FromCodePage(ReadNoProxy()));
}

void PreferencesDialog::AutodetectFtpProxy() {
    std::string server = ToCodePage(ftpServer_->text());
    std::string port = ToCodePage(ftpPort_->text());
    // Only the server and port are taken for FTP; credentials and bypass hosts are not read.
    if (!SplitProxyText(ReadFtpProxy(), server, port)) return;
    ftpServer_->setText(FromCodePage(server));
    ftpPort_->setText(FromCodePage(port));
}

ConnectionTestResult PreferencesDialog::TestSettings() {
    // The client is made on the first test and kept in http_ for later tests.
    if (!http_) {
        HttpClientConfig config;
        config.expireSeconds = kTestTimeoutSeconds;
        http_ = std::make_unique<HttpClient>(config);
    }
    // The proxy is built from the fields as they stand, not from the stored settings, so unsaved
    // edits can be tried before OK.
    const HttpProxyConfig proxy = ProxyConfigFromFields(
        ChosenType(proxyType_), ToCodePage(proxyServer_->text()), ToCodePage(proxyPort_->text()),
        proxyAuth_->isChecked(), ToCodePage(proxyUser_->text()), ToCodePage(proxyPassword_->text()));
    // The wait cursor and the disabled window hold during the test. The callback keeps repainting
    // but excludes user input, and both are undone before the result box is shown.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    setEnabled(false);
    // The URL is taken from the stored settings (Connection_Test_URL); this page has no field for
    // it.
    const ConnectionTestResult result = RunConnectionTest(
        *http_, proxy, app_.core.Prefs().Connection_Test_URL, app_.core.Path(kTestFile), kTestTimeoutSeconds,
        [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
    setEnabled(true);
    QApplication::restoreOverrideCursor();
    if (result.passed)
        MessageBoxes::Information(this, FromCodePage(result.Message()));
    else
        MessageBoxes::Error(this, FromCodePage(result.Message()));
    return result;
}

bool PreferencesDialog::Open(bool sitesShowing, int page) {
    std::set<std::string> checked;
    // The checked names are collected before exec, because RefreshSites rebuilds the rows. They
    // are matched again by name, so a site that no longer exists is simply dropped.
    for (const SiteRow& row : app_.siteList.rows.Rows())
        if (row.checked) checked.insert(row.name);
    Fill();
    ShowPage(page);
    // Cancel returns here, before the site list is rebuilt.
    if (exec() != QDialog::Accepted) return false;

    app_.siteList.RefreshSites();
    SiteListRows& rows = app_.siteList.rows;
    for (int i = 0; i < rows.RowCount(); ++i)
        if (checked.count(rows.Row(i).name)) app_.siteList.SetChecked(i, true);
    // When the sites are not showing, the list's changed callback, if one is set, is run instead
    // of redrawing the icons.
    if (sitesShowing)
        app_.siteList.ProcessIcons();
    else if (app_.siteList.changed)
        app_.siteList.changed();
    return true;
}

} // namespace quillon
