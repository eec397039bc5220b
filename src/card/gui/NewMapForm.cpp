/*
 * Builds and runs the modal case card: a three-column header of boxes bound to qPacient, two side
 * panels mostly bound to qpacino, the movement grid and OK and Cancel. Each box is recorded in
 * m_bindings with its field, dataset and, for lists, its lookup; a box writes its value when it is
 * left or an item is chosen, the card data's field rules run on the same signals afterwards, and
 * refreshControls reads every binding back. One event filter on the boxes handles captions, Enter
 * order, jump keys and F8. openCaseCard sets the program state, runs the card and reports whether
 * it was saved.
 */
#include "card/gui/NewMapForm.h"

#include "card/gui/CaseCard.h"
#include "card/gui/LpuSelFrm.h"
#include "card/gui/MovementGrid.h"
#include "card/gui/OncologyForms.h"
#include "card/CardRules.h"
#include "data/gui/Spravfrm.h"
#include "data/DM.h"
#include "data/ReportFailures.h"
#include "platform/ProgramState.h"
#include "platform/SettingsIni.h"
#include "platform/UserDialogs.h"
#include "platform/Utility.h"
#include "platform/gui/DateBox.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QAbstractItemView>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace taven {

namespace {

// Same two helpers as the movement grid: Latin-1 for names, UTF-8 for Cyrillic text.
QString u(const char* s) { return QString::fromUtf8(s); }
QString l(const char* s) { return QString::fromLatin1(s); }


// A setting is read when it is needed; any std::exception, such as a missing settings file, gives
// the caller's fallback instead.
template <typename T, typename V>
V readSetting(const T& setting, V fallback)
{
    try {
        return settingsIni().read(setting);
    } catch (const std::exception&) {
        return fallback;
    }
}

}  // namespace

Tnewmapfrm::Tnewmapfrm(TDM& dm, UserDialogs& dialogs, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                          Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_dm(dm),
      m_dialogs(dialogs),
      m_data(dm, dialogs)
{
    // The default openers run the real reference book and selection pages; a failure in the book
    // is reported and gives no pick.
    m_openPicker = [this](SpravMode mode, QWidget* owner) {
        std::optional<SpravPick> pick;
        reportFailures(m_dialogs, [&] { pick = pickFromSprav(m_dm, m_dialogs, mode, owner); });
        return pick;
    };
    m_openSelection = [this](SelectionMode mode, QWidget* owner) {
        return openSelectionPage(m_dm, m_dialogs, mode, owner);
    };
    setWindowTitle(u("Карта пролеченного пациента"));
    // The card and every box created below it inherit the 9-point font.
    QFont f = font();
    f.setPointSize(9);
    setFont(f);

    // The setup runs before any box is built, because the KSG row takes its second-KSG text from
    // it.
    m_setup = m_data.setUp();
    // The width is fixed at 1300; the height comes from CardFormH, 550 when it cannot be read.
    resize(1300, readSetting(kv::CardFormH, 550));

    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(4, 4, 4, 2);
    top->setSpacing(3);
    auto* upper = new QHBoxLayout;
    top->addLayout(upper);
    // The header's grid holds three caption-and-box pairs, captions at grid columns 0, 2 and 4 and
    // boxes one to their right.
    m_header = new QWidget(this);
    m_grid_layout = new QGridLayout(m_header);
    m_grid_layout->setContentsMargins(0, 0, 0, 0);
    m_grid_layout->setHorizontalSpacing(4);
    m_grid_layout->setVerticalSpacing(2);
    upper->addWidget(m_header, 3);

    // Header columns, panels and the movement grid are all built before connectFieldRules,
    // labelFieldsByCaptions and buildNavigation, which refer to boxes from each of them.
    buildPersonColumn();
    buildInsuranceColumn();
    buildStayColumn();
    auto* right = new QVBoxLayout;
    right->setSpacing(3);
    right->addWidget(buildOutOfRegionPanel());
    right->addWidget(buildRepresentativePanel());
    right->addStretch();
    upper->addLayout(right, 1);
    top->addWidget(buildMovements(), 1);
    buildButtons(top);
    connectFieldRules();
    // Captions become field labels only after every place call has filled m_captions.
    labelFieldsByCaptions();

    buildNavigation();
    // Mode, contents and enabling are applied once before the card opens; the insurance-status box
    // then takes the focus.
    applyMode();
    refreshControls();
    m_c.insuranceStatus->setFocus();
    // Cleared last, so the card opens with its KSG counted as not edited by the user.
    m_data.UserKsgEdited = false;
}

// Column 0 of the header: the person.
void Tnewmapfrm::buildPersonColumn()
{
    TDMDatasets& s = m_dm.sets;
    int r = 0;
    // Each place call in this column puts the caption at grid column 0 and the box at 1, one row
    // per call.
    place(r++, 0, caption(l("MyEdit1"), u("Источник фин-я")),
          addLookup(m_c.payType, l("paytypecb"), l("PAYTYPE_ID"), s.paytype, l("PAYTYPE_ID"), l("PAYTYPE_NAME")));
    place(r++, 0, caption(l("MyEdit2"), u("Анонимность")),
          addLookup(m_c.anonymity, l("anonymcb"), l("ANONYM_ID"), s.anonym, l("ANONYM_ID"), l("ANONYM_NAME")));
    place(r++, 0, caption(l("MyEdit10"), u("Страх. статус")),
          addLookup(m_c.insuranceStatus, l("insuredit"), l("INSUR_C"), s.insur, l("INSURID"), l("INSURSHORTNAME")));
    place(r++, 0, caption(l("MyEdit3"), u("№ ист. болезни")), addText(m_c.historyNumber, l("nibedit"), l("NIB"), false, 30));
    place(r++, 0, caption(l("MyEdit4"), u("Фамилия")), addText(m_c.surname, l("surnameedit"), l("SUR_NAME")));
    {
        // The two name lists are editable, so a name can be typed instead of chosen;
        // commitTypedName writes it when the box is left or Enter is pressed.
        auto* box = addLookup(m_c.firstName, l("firstncb"), l("FIRST_NAME"), s.firstn, l("FIRSTNAME"), l("FIRSTNAME"));
        box->setEditable(true);
        place(r++, 0, caption(l("MyEdit5"), u("Имя")), box);
        auto* last = addLookup(m_c.patronymic, l("lastncb"), l("LAST_NAME"), s.lastn, l("LASTNAME"), l("LASTNAME"));
        last->setEditable(true);
        place(r++, 0, caption(l("MyEdit6"), u("Отчество")), last);
        // Both name boxes get the same pop-up menu, with their list kind bound into the handler.
        for (const auto& [names, list] : {std::pair{box, NameList::FirstNames}, std::pair{last, NameList::Patronymics}}) {
            names->setContextMenuPolicy(Qt::CustomContextMenu);
            connect(names, &QWidget::customContextMenuRequested, this, [this, names, list](const QPoint& at) {
                // The box takes the focus before the menu opens.
                names->setFocus();
                QMenu menu(this);
                QAction* add = menu.addAction(u("Добавить"));
                QAction* del = menu.addAction(u("Удалить"));
                QAction* chosen = menu.exec(names->mapToGlobal(at));
                reportFailures(m_dialogs, [&] {
                    // A dismissed menu returns null, which matches neither action; failures of add
                    // and delete are reported here.
                    if (chosen && chosen == add)
                        addName(list);
                    else if (chosen == del)
                        deleteName(list);
                });
            });
        }
    }
    place(r++, 0, caption(l("MyEdit7"), u("Дата рождения")), addText(m_c.birthDate, l("bdateedit"), l("BDATE")));
    place(r++, 0, caption(l("MyEdit8"), u("Пол")),
          addLookup(m_c.sex, l("RxDBLookupCombo2"), l("SEX"), s.sex, l("SEX_ID"), l("SEX_NAME")));
    // The address box is read-only and unbound: its text comes from AddressText on every refresh
    // and changes only on the address page, opened by its button or keys.
    m_c.address = new QLineEdit(m_header);
    m_c.address->setObjectName(l("addressedit"));
    m_c.address->setReadOnly(true);
    m_c.address->installEventFilter(this);
    place(r++, 0, caption(l("MyEdit9"), u("Адрес")), withPageButton(m_c.address, [this] { openAddressPage(); }));
    place(r++, 0, caption(l("Edit16"), u("Особ. случай")), addText(m_c.specialCaseCode, l("DBEdit5"), l("OS_SLUCH")));
    place(r++, 0, caption(l("Edit18"), u("Приз. новорож.")), addText(m_c.newbornMark, l("DBEdit4"), l("NOVOR"), false, 2));
    place(r++, 0, caption(l("Edit15"), u("Гериа. статус")), addCheck(m_c.geriatric, l("DBCheckBox2"), l("GERIA"), QString()));
}

// Column 1: status, documents, insurer.
void Tnewmapfrm::buildInsuranceColumn()
{
    TDMDatasets& s = m_dm.sets;
    int r = 0;
    // This column's captions sit at grid column 2 and their boxes at 3.
    place(r++, 2, caption(l("MyEdit11"), u("Соц.положение")),
          addLookup(m_c.socialStatus, l("sociumcb"), l("SOCIUM"), s.socium, l("SOCIUM_ID"), l("SOCIUM_NAME")));
    place(r++, 2, caption(l("MyEdit12"), u("Признак работ.")),
          addLookup(m_c.working, l("kontingcb"), l("KONTING"), m_data.konting, l("CODE"), l("NAME")));
    // Like the address, the documents box is read-only text from PolisText, changed only on its
    // page.
    m_c.documents = new QLineEdit(m_header);
    m_c.documents->setObjectName(l("doctypeedit"));
    m_c.documents->setReadOnly(true);
    m_c.documents->installEventFilter(this);
    place(r++, 2, caption(l("MyEdit13"), u("Документы")), withPageButton(m_c.documents, [this] { openDocumentsPage(); }));
    place(r++, 2, caption(l("MyEdit14"), u("Страх. компания")),
          addLookup(m_c.insurer, l("smoedit"), l("COMPANY"), s.company, l("COMPANY_ID"), l("COMPANY_NAME")));
    place(r++, 2, caption(l("MyEdit15"), u("№ договора")), addText(m_c.contractNumber, l("ndogedit"), l("NDOG")));
    place(r++, 2, caption(l("MyEdit29"), u("Уход за ребенком")),
          addCheck(m_c.childCare, l("pr_m"), l("PR_M"), QString()));
    place(r++, 2, caption(l("MyEdit16"), u("ЛПУ по месту жит.")), addText(m_c.homeLpu, l("lpuhome"), l("LPU_HOME"), false, 3));
    place(r++, 2, caption(l("MyEdit17"), u("Направившее ЛПУ")), addText(m_c.referringLpu, l("lpudirect"), l("LPU_DIRECT"), false, 6));
    place(r++, 2, caption(l("Edit12"), u("Вес новорожденного")),
          addText(m_c.birthWeight, l("birthweight"), l("BIRTHWEIGHT"), false, 4));
    {
        // The talon box has its own mask and no binding: it is written to TAL_NUM through
        // talonValue only when typed in, and refreshControls shows rewriteTalon of the stored
        // value.
        m_c.talon = new QLineEdit(m_header);
        m_c.talon->setObjectName(l("talon"));
        m_c.talon->setInputMask(QString::fromLatin1(kTalonMask));
        m_c.talon->installEventFilter(this);
        connect(m_c.talon, &QLineEdit::editingFinished, this, [this] {
            if (!m_c.talon->isModified())
                return;
            // Cleared first, so a second editingFinished without new typing writes nothing.
            m_c.talon->setModified(false);
            storeValue(m_dm.sets.qPacient, l("TAL_NUM"), talonValue(m_c.talon->text()));
        });
        place(r++, 2, caption(l("Label_talon"), u("№ талона на ВМП")), m_c.talon);
    }
    place(r++, 2, caption(l("Label_tal_d"), u("Дата выд талона на ВМП")), addText(m_c.talonDate, l("DBDateEdit3"), l("TAL_D")));
    place(r++, 2, caption(l("Label_tal_p"), u("Дата планир. госпитал.")), addText(m_c.plannedDate, l("DBDateEdit4"), l("TAL_P")));
    place(r++, 2, caption(l("Label_npr_date"), u("Дата направ на лечение")),
          addText(m_c.referralDate, l("DBDateEdit2"), l("NPR_DATE")));
}

// Column 2: the stay; below it the local outcome and result, hidden until
// the representative panel is double-clicked.
void Tnewmapfrm::buildStayColumn()
{
    TDMDatasets& s = m_dm.sets;
    int r = 0;
    // This column's captions sit at grid column 4 and their boxes at 5.
    place(r++, 4, caption(l("MyEdit18"), u("Вид доставки ")),
          addLookup(m_c.delivery, l("deliverycb"), l("DELIVERY"), s.delivery, l("DELIVERY_ID"), l("DELIVERY_NAME")));
    place(r++, 4, caption(l("MyEdit19"), u("Срок доставки")),
          addLookup(m_c.deliveryTerm, l("diseasehcb"), l("DISEASEH"), s.diseaseh, l("DISEASEHID"), l("DISEASEHNAME")));
    place(r++, 4, caption(l("MyEdit30"), u("Форма оказания помощи")),
          addLookup(m_c.careForm, l("form_pom"), l("FORM_POM"), s.spr_form_pom, l("ID"), l("NAME")));
    place(r++, 4, caption(l("MyEdit20"), u("Вид госпитализации ")),
          addLookup(m_c.hospitalisation, l("hospitcb"), l("HOSPIT"), s.hospit, l("HOSPIT_ID"), l("HOSPIT_NAME")));
    place(r++, 4, caption(l("MyEdit21"), u("Результат обращения")),
          addLookup(m_c.visitResult, l("rezobr"), l("REZOBR"), s.rezobr, l("ID"), l("CAPTION")));
    place(r++, 4, caption(l("MyEdit22"), u("Исход заболевания")),
          addLookup(m_c.outcome, l("ishod"), l("ISHOD"), s.ishod, l("ID"), l("CAPTION")));
    place(r++, 4, caption(l("MyEdit23"), u("Кем направлен")),
          addLookup(m_c.directedBy, l("directedcb"), l("DIRECT_ID"), s.directed, l("DIRECT_ID"), l("DIRECT_NAME")));
    place(r++, 4, caption(l("MyEdit28"), u("Причина отказа")),
          addLookup(m_c.refusalReason, l("otkazcb"), l("OTKAZ"), s.otkaz, l("OTKAZ_ID"), l("OTKAZ_NAME")));
    {
        // Injury date and kind share one row and one caption; both are mapped to it here because
        // place only maps the row widget.
        auto* injuryRow = new QWidget(m_header);
        auto* h = new QHBoxLayout(injuryRow);
        h->setContentsMargins(0, 0, 0, 0);
        QLineEdit* date = addText(m_c.injuryDate, l("DBDateEdit1"), l("DATE_TR"));
        date->setMaximumWidth(90);
        QComboBox* kind = addLookup(m_c.injuryKind, l("travmacb"), l("VID_TR"), s.spr_travma, l("COD"), l("NAME_T"));
        h->addWidget(date);
        h->addWidget(kind, 1);
        QLabel* label = caption(l("MyEdit50"), u("Травма"));
        place(r++, 4, label, injuryRow);
        m_captions.insert(date, label);
        m_captions.insert(kind, label);
    }
    {
        auto* ksgRow = new QWidget(m_header);
        auto* h = new QHBoxLayout(ksgRow);
        h->setContentsMargins(0, 0, 0, 0);
        // The typed KSG box and the hidden KSGLook list are both bound to KSG, so a refresh shows
        // the same value in each.
        h->addWidget(addText(m_c.ksg, l("eKSG"), l("KSG")));
        // every change of the KSG boxes counts as the user's
        connect(m_c.ksg, &QLineEdit::textEdited, this, [this] { m_data.UserKsgEdited = true; });
        QComboBox* ksgLook = addLookup(m_c.ksgList, l("KSGLook"), l("KSG"), m_data.ksgResult, l("KSG"), l("KSG"));
        ksgLook->hide();
        // Only user actions raise UserKsgEdited: textEdited and activated are not emitted for
        // changes made in code.
        connect(ksgLook, qOverload<int>(&QComboBox::activated), this, [this] { m_data.UserKsgEdited = true; });
        h->addWidget(ksgLook);
        // The second KSG box is unbound: it starts from the setup's text, 0 when that is empty,
        // and its text goes to the card data on each edit and again at save.
        m_c.secondKsg = new QLineEdit(m_setup.secondKsgText.isEmpty() ? l("0") : m_setup.secondKsgText, ksgRow);
        m_c.secondKsg->setObjectName(l("Edit14"));
        h->addWidget(m_c.secondKsg);
        connect(m_c.secondKsg, &QLineEdit::textEdited, this, [this](const QString& t) {
            m_data.UserKsgEdited = true;
            m_data.secondKsgBox = t;
        });
        m_c.refusal = new QCheckBox(u("Отказник"), ksgRow);
        m_c.refusal->setObjectName(l("CB_otkaz"));
        // The refusal box runs the card data's refusal rule, failures reported, and then refreshes
        // every box.
        connect(m_c.refusal, &QCheckBox::toggled, this, [this](bool on) {
            reportFailures(m_dialogs, [&] { m_data.setRefusal(on); });
            refreshControls();
        });
        h->addWidget(m_c.refusal);
        place(r++, 4, caption(l("Edit8"), u("КСГ")), ksgRow);
    }
    {
        auto* flags = new QWidget(m_header);
        auto* h = new QHBoxLayout(flags);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(addCheck(m_c.post, l("post"), l("POST"), u("пост")));
        h->addWidget(addCheck(m_c.comorbidity, l("DBCheckBox4"), l("CRIT_SOP"), u("КСЛП сопутствующего заболевания")));
        h->addStretch();
        // The flag boxes span both grid columns with no caption, so they have no entry in
        // m_captions and keep their field labels.
        m_grid_layout->addWidget(flags, r++, 4, 1, 2);
    }
    {
        auto* reab = new QWidget(m_header);
        auto* h = new QHBoxLayout(reab);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(addCheck(m_c.rehabilitation, l("DBCheckBox3"), l("REAB"), u("Реабилитация в реанимации")));
        m_c.rehabilitationScale = new QComboBox(reab);
        m_c.rehabilitationScale->setObjectName(l("cbSHRM"));
        // Index 0 is an empty item: choosing it stores null in SHRM, any other index stores that
        // item's own text.
        m_c.rehabilitationScale->addItem(QString());
        m_c.rehabilitationScale->addItems(rehabilitationScales());
        connect(m_c.rehabilitationScale, qOverload<int>(&QComboBox::activated), this, [this](int index) {
            storeValue(m_dm.sets.qPacient, l("SHRM"),
                       index > 0 ? QVariant(m_c.rehabilitationScale->itemText(index)) : QVariant());
        });
        h->addWidget(m_c.rehabilitationScale);
        h->addStretch();
        m_grid_layout->addWidget(reab, r++, 4, 1, 2);
    }

    // the local outcome and result: hidden until the representative panel is double-clicked
    addLookup(m_c.localOutcome, l("effectcb"), l("EFFECT"), m_data.EFFECT, l("EFFECT_ID"), l("EFFECT_NAME"));
    addLookup(m_c.localResult, l("resultcb"), l("RESULT"), m_data.result_ino, l("RESULTID"), l("RESULTNAME"));
    // Their captions are placed and mapped like any other, so showOutcomeBoxes can find them, then
    // hidden with the boxes.
    for (const auto& [box, label, text] : {std::tuple{m_c.localOutcome, "Label_effect", "Исход"},
                                           std::tuple{m_c.localResult, "Label_result", "Результат"}}) {
        QLabel* c = caption(l(label), u(text));
        place(r++, 4, c, box);
        box->hide();
        c->hide();
    }
}

// The out-of-region panel.
QGroupBox* Tnewmapfrm::buildOutOfRegionPanel()
{
    TDMDatasets& s = m_dm.sets;
    // The panel's boxes are made as children of the dialog and become the panel's children when
    // its layout takes them.
    m_panel4 = new QGroupBox(u("Данные по иногороднему и др: "), this);
    m_panel4->setObjectName(l("Panel4"));
    m_inoLayout = new QGridLayout(m_panel4);
    m_inoLayout->setContentsMargins(4, 2, 4, 2);
    m_inoLayout->setVerticalSpacing(2);
    // inoRow also maps the caption to the box inside a page-button row, since withPageButton hands
    // back the row rather than the box.
    auto inoRow = [this](int row, const QString& captionText, QWidget* editor) {
        auto* label = new QLabel(captionText, m_panel4);
        m_inoLayout->addWidget(label, row, 0);
        m_inoLayout->addWidget(editor, row, 1);
        m_captions.insert(editor, label);
        if (QWidget* box = m_pageBoxes.value(editor))
            m_captions.insert(box, label);
    };
    int ir = 0;
    inoRow(ir++, u("Место рождения"), addText(m_c.birthPlace, l("MR"), l("MR"), true));
    inoRow(ir++, u("ОКАТО рег."), addLookup(m_c.registrationOkato, l("OKATOG"), l("OKATOG"), s.area_real, l("COD2"), l("NAME"), true));
    inoRow(ir++, u("ОКАТО пребыв."), addLookup(m_c.stayOkato, l("OKATOP"), l("OKATOP"), s.area_real, l("COD2"), l("NAME"), true));
    inoRow(ir++, u("Вид помощи"),
           addLookup(m_c.careKind, l("VIDPOM"), l("VIDPOM"), s.spr_vidpom, l("ID_VIDPOM"), l("VIDPOM_NAME"), true));
    // The special-case box is made first and then wrapped, keeping its button for applyMode to
    // enable with it.
    addText(m_c.specialCase, l("os_sl"), l("OS_SL"), true, 4);
    inoRow(ir++, u("Особый случай"),
           withPageButton(m_c.specialCase, [this] { openSpecialCasePage(); }, &m_c.specialCaseButton));
    // Workplace is bound but hidden and never laid out; moveFocusTo skips hidden widgets, so Enter
    // never moves the focus into it.
    addText(m_c.workplace, l("WORKPL"), l("WORKPL"), true)->hide();
    // Specialty and care profile each show a list and a typed code, both bound to the same qpacino
    // field.
    inoRow(ir++, u("Специальность"),
           specialtyRow(m_c.specialty, m_c.specialtyCode, l("PRVS"), s.Q_SPR_SPEC, l("CODE"), l("SPECIALTY")));
    inoRow(ir++, u("Профиль МП"),
           specialtyRow(m_c.careProfile, m_c.careProfileCode, l("PROFIL"), s.Q_SPR_NEW_PROFIL, l("ID"), l("PROFIL")));

    return m_panel4;
}

// The representative.
QGroupBox* Tnewmapfrm::buildRepresentativePanel()
{
    TDMDatasets& s = m_dm.sets;
    m_panel3 = new QGroupBox(u("Данные представителя:"), this);
    m_panel3->setObjectName(l("Panel3"));
    // The panel itself is filtered for the double-click that reveals the local outcome and result.
    m_panel3->installEventFilter(this);
    auto* repLayout = new QGridLayout(m_panel3);
    repLayout->setContentsMargins(4, 2, 4, 2);
    repLayout->setVerticalSpacing(2);
    int pr = 0;
    // pr counts the panel's rows and is shared by repRow and repLine, which only run inside this
    // function.
    auto repRow = [this, repLayout, &pr](const QString& captionText, QWidget* editor) {
        auto* label = new QLabel(captionText, m_panel3);
        repLayout->addWidget(label, pr, 0);
        repLayout->addWidget(editor, pr++, 1);
        m_captions.insert(editor, label);
    };
    repRow(u("Статус предст-ля"), addLookup(m_c.representativeStatus, l("statuspcb"), l("STATUS_P"), s.predst, l("ID"), l("NAMEPRED"), true));
    repRow(u("Ф.И.О. предст-ля"), addText(m_c.representativeName, l("DBEdit2"), l("FIO"), true));
    // several boxes on one line under one caption
    auto repLine = [this, repLayout, &pr](const QString& captionText, std::initializer_list<QWidget*> editors) {
        // Every box of the line is mapped to the one caption, so each highlights it and is named
        // by it.
        auto* label = new QLabel(captionText, m_panel3);
        auto* line = new QHBoxLayout;
        line->setSpacing(2);
        for (QWidget* e : editors) {
            line->addWidget(e, 1);
            m_captions.insert(e, label);
        }
        repLayout->addWidget(label, pr, 0);
        repLayout->addLayout(line, pr++, 1);
    };
    repLine(u("Фам. Имя Отч."), {addText(m_c.representativeSurname, l("DBEdit8"), l("FAM_P"), true), addText(m_c.representativeFirstName, l("DBEdit9"), l("IM_P"), true),
                                 addText(m_c.representativePatronymic, l("DBEdit10"), l("OT_P"), true)});
    repLine(u("Пол, дата рожд."), {addLookup(m_c.representativeSex, l("W_P"), l("W_P"), s.sex, l("SEX_ID"), l("SEX_NAME"), true),
                                    addText(m_c.representativeBirthDate, l("DR_P"), l("DR_P"), true)});
    // SNILS passes 14 to boxLength as its limit, like the other limits.
    repRow(u("СНИЛС"), addText(m_c.representativeSnils, l("SNILS"), l("SNILS"), true, 14));
    return m_panel3;
}

// The movements.
QGroupBox* Tnewmapfrm::buildMovements()
{
    auto* movements = new QGroupBox(u("движение пациента"), this);
    auto* mv = new QVBoxLayout(movements);
    mv->setContentsMargins(2, 2, 2, 2);
    m_grid = new MovementGrid(m_dm, m_dialogs, movements);
    // F8 inside the grid saves the card as OK does.
    m_grid->setSaveHandler([this] { save(); });
    m_grid->setOncologyOpener([this] {
        // rows the editor cannot read are told; the card and its edits stay
        reportFailures(m_dialogs, [this] {
            // The form works on qpacmov and runs modally over the card.
            OncologyCaseForm form(m_dm, m_dm.sets.qpacmov, m_dialogs, this);
            form.exec();
        });
    });
    mv->addWidget(m_grid);
    return movements;
}

// OK, Cancel and the status line.
void Tnewmapfrm::buildButtons(QVBoxLayout* top)
{
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_c.ok = new QPushButton(u("ОК"), this);
    m_c.ok->setObjectName(l("okbtn"));
    m_c.cancel = new QPushButton(u("Отмена"), this);
    m_c.cancel->setObjectName(l("cancelbtn"));
    // Neither button is auto-default, so Enter in a box is left to the event filter's Enter order
    // and is not turned into a click on OK.
    m_c.ok->setAutoDefault(false);
    m_c.cancel->setAutoDefault(false);
    buttons->addWidget(m_c.ok);
    buttons->addWidget(m_c.cancel);
    top->addLayout(buttons);
    // OK runs save; Cancel asks first through askToCancel.
    connect(m_c.ok, &QPushButton::clicked, this, &Tnewmapfrm::save);
    connect(m_c.cancel, &QPushButton::clicked, this, &Tnewmapfrm::askToCancel);
    m_status = new QStatusBar(this);
    m_status->setSizeGripEnabled(false);
    // The status line shows the case status text held by the datasets.
    m_status->showMessage(m_dm.sets.caseStatus);
    top->addWidget(m_status);
}

// The field rules on leaving a box or choosing in a list.
void Tnewmapfrm::connectFieldRules()
{
    // Each rule runs with failures reported, then every box is refreshed; addText connected its
    // own editingFinished handler earlier, so the value is already written when the rule runs.
    auto onExit = [this](QLineEdit* edit, std::function<void()> rule) {
        connect(edit, &QLineEdit::editingFinished, this, [this, rule] {
            reportFailures(m_dialogs, rule);
            refreshControls();
        });
    };
    // The history number and the birth weight share the same character filter and the nibExit
    // check.
    for (QLineEdit* edit : {m_c.historyNumber, m_c.birthWeight}) {
        // characters the history number refuses are dropped as they are typed
        connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
            QString kept;
            for (QChar c : text)
                if (!nibCharRefused(c))
                    kept += c;
            // The text is set back only when a character was dropped.
            if (kept != text)
                edit->setText(kept);
        });
        connect(edit, &QLineEdit::editingFinished, this, [this, edit] {
            // While the card is closing, leaving the box checks nothing.
            if (m_closing)
                return;
            bool kept = true;
            reportFailures(m_dialogs, [&] { kept = m_data.nibExit(); });
            // A refused value keeps the focus in the box.
            if (!kept)
                edit->setFocus();
            refreshControls();
        });
    }
    onExit(m_c.surname, [this] { m_data.fillFromPreviousCase(); });
    onExit(m_c.birthDate, [this] {
        // The birth-date rule gets the stored date and the CardBdate setting, with the fallback in
        // the call when it is unreadable.
        m_data.birthDateExit(m_dm.sets.qPacient.value(l("BDATE")).toDate(),
                             readSetting(kv::CardBdate, QDate(1890, 1, 1)));
    });
    onExit(m_c.homeLpu, [this] { m_data.lpuHomeExit(); });
    // The referring-LPU rule gets the SiteRegionCode setting, empty when unreadable.
    onExit(m_c.referringLpu, [this] { m_data.lpuDirectExit(readSetting(kv::SiteRegionCode, QString())); });

    // Lists follow the same order: addLookup's activated handler, connected first, has stored the
    // chosen item before the rule runs.
    auto onChoose = [this](QComboBox* box, std::function<void()> rule) {
        connect(box, qOverload<int>(&QComboBox::activated), this, [this, rule] {
            reportFailures(m_dialogs, rule);
            refreshControls();
        });
    };
    onChoose(m_c.insuranceStatus, [this] { m_data.insuranceChanged(); });
    onChoose(m_c.localOutcome, [this] { m_data.effectChanged(); });
    onChoose(m_c.socialStatus, [this] { m_data.sociumChanged(); });
    onChoose(m_c.firstName, [this] {
        // A chosen first name runs its own rule with the CardOtchA flag before the previous-case
        // lookup.
        m_data.firstNameChosen(readSetting(kv::CardOtchA, false));
        m_data.fillFromPreviousCase();
    });
    onChoose(m_c.patronymic, [this] { m_data.fillFromPreviousCase(); });
    onChoose(m_c.sex, [this] { m_data.fillFromPreviousCase(); });
}

// A refused value is named in messages as the card captions its box.
void Tnewmapfrm::labelFieldsByCaptions()
{
    // For each captioned box with a bound field, the field's label in its dataset becomes the
    // trimmed caption text; unbound widgets such as the talon, the address and the row wrappers
    // are skipped.
    for (auto it = m_captions.cbegin(); it != m_captions.cend(); ++it) {
        const auto b = m_bindings.constFind(it.key());
        if (b != m_bindings.cend() && !b->field.isEmpty())
            (b->pacino ? m_dm.sets.qpacino : m_dm.sets.qPacient).setFieldLabel(b->field, it.value()->text().trimmed());
    }
}

Tnewmapfrm::~Tnewmapfrm() = default;

QLabel* Tnewmapfrm::caption(const QString& name, const QString& text)
{
    // Captions made here belong to the header; the panels make their own labels.
    auto* label = new QLabel(text, m_header);
    label->setObjectName(name);
    return label;
}

void Tnewmapfrm::place(int row, int col, QLabel* label, QWidget* editor, int span)
{
    // The caption sits at the given grid column and the box, spanning span columns, right next to
    // it.
    m_grid_layout->addWidget(label, row, col);
    m_grid_layout->addWidget(editor, row, col + 1, 1, span);
    m_captions.insert(editor, label);
    // a box with its page button: the caption belongs to the box
    if (QWidget* box = m_pageBoxes.value(editor))
        m_captions.insert(box, label);
}

// A box whose values are edited on a page gets a button that opens it, as
// F1, Down and Ctrl+A in the box do; the button is enabled with the box.
QWidget* Tnewmapfrm::withPageButton(QLineEdit* box, std::function<void()> open, QPushButton** held)
{
    // The box is moved into a new row widget beside the button; the row takes the box's old
    // parent.
    auto* row = new QWidget(box->parentWidget());
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(1);
    box->setParent(row);
    auto* button = new QPushButton(QStringLiteral("..."), row);
    button->setObjectName(box->objectName() + QStringLiteral("Button"));
    // The button takes no focus, so Enter and Tab never stop on it; it is just wide enough for its
    // dots.
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedWidth(button->fontMetrics().horizontalAdvance(QStringLiteral("...")) + 12);
    h->addWidget(box, 1);
    h->addWidget(button);
    if (held)
        *held = button;
    connect(button, &QPushButton::clicked, this, [this, box, open = std::move(open)] {
        // The box takes the focus before the page opens, so a page that reads the focused box, as
        // the special case does, finds it.
        box->setFocus();
        open();
    });
    // Row to box, so place and inoRow can map the caption to the box itself as well.
    m_pageBoxes.insert(row, box);
    return row;
}

QCheckBox* Tnewmapfrm::addCheck(QCheckBox*& slot, const QString& name, const QString& field, const QString& text)
{
    // Check boxes are always bound to qPacient and store 1 when ticked, 0 when cleared;
    // fillControls sets them with signals blocked, so a refresh stores nothing back.
    auto* box = new QCheckBox(text, m_header);
    slot = box;
    box->setObjectName(name);
    box->installEventFilter(this);
    m_bindings.insert(box, Binding{field, false, nullptr, QString(), QString()});
    connect(box, &QCheckBox::toggled, this, [this, field](bool on) {
        storeValue(m_dm.sets.qPacient, field, on ? 1 : 0);
        refreshControls();
    });
    return box;
}

// A federal code of the out-of-region row: chosen from its list or typed.
QWidget* Tnewmapfrm::specialtyRow(QComboBox*& list, QLineEdit*& typed, const QString& field, Dataset& lookup,
                                  const QString& key, const QString& display)
{
    auto* row = new QWidget(this);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    // The list and the typed code are bound to the same field, and after either changes the
    // refresh shows the value in the other.
    QComboBox* box = addLookup(list, field, field, lookup, key, display, true);
    // The code box is named after the field with _code and passes 9 to boxLength.
    QLineEdit* code = addText(typed, field + l("_code"), field, true, 9);
    code->setMaximumWidth(60);
    h->addWidget(box, 1);
    h->addWidget(code);
    connect(box, qOverload<int>(&QComboBox::activated), this, [this] { refreshControls(); });
    connect(code, &QLineEdit::editingFinished, this, [this] { refreshControls(); });
    return row;
}

void Tnewmapfrm::storeValue(Dataset& ds, const QString& field, const QVariant& value)
{
    // Used for values outside the boxes' own handlers: a closed dataset is left alone, an unedited
    // one enters edit first; a SilentAbort ends quietly and a DataError is shown.
    try {
        if (!ds.isActive())
            return;
        if (!ds.isEditing())
            ds.edit();
        ds.setValue(field, value);
    } catch (const SilentAbort&) {
    } catch (const DataError& e) {
        m_dialogs.message(e.text(), MessageKind::Error);
    }
}

// Only editable bound lists qualify, which here are the first-name and patronymic lists.
void Tnewmapfrm::commitTypedName(QComboBox* box)
{
    // a name typed into a name list, not chosen from it, goes to the case too
    if (!box || !box->isEditable() || !m_bindings.contains(box))
        return;
    const Binding b = m_bindings.value(box);
    Dataset& p = m_dm.sets.qPacient;
    const QString typed = box->currentText().trimmed();
    // Nothing is written when the trimmed typed text matches what is stored, so leaving the box
    // again does not re-run the rules.
    if (!p.isActive() || typed == p.value(b.field).toString().trimmed())
        return;
    // An empty name is stored as null, and the same rules run as when a name is chosen.
    storeValue(p, b.field, typed.isEmpty() ? QVariant() : QVariant(typed));
    reportFailures(m_dialogs, [&] {
        if (box == m_c.firstName)
            m_data.firstNameChosen(readSetting(kv::CardOtchA, false));
        m_data.fillFromPreviousCase();
    });
    refreshControls();
}

void Tnewmapfrm::showOutcomeBoxes()
{
    // Both local boxes and their captions are shown; nothing hides them again while the card is
    // open.
    for (QComboBox* box : {m_c.localOutcome, m_c.localResult}) {
        box->show();
        if (QLabel* c = m_captions.value(box))
            c->show();
    }
}

QLineEdit* Tnewmapfrm::addText(QLineEdit*& slot, const QString& name, const QString& field, bool pacino,
                                int maxLength)
{
    // Out-of-region boxes start as children of the dialog, header boxes as children of the header.
    auto* edit = new QLineEdit(pacino ? static_cast<QWidget*>(this) : m_header);
    slot = edit;
    edit->setObjectName(name);
    // never more than the column holds: a longer text would only fail at OK
    Dataset& bound = pacino ? m_dm.sets.qpacino : m_dm.sets.qPacient;
    // boxLength gives the field's limit, with maxLength passed along; 0 leaves the box unlimited.
    if (const int length = bound.boxLength(field, maxLength))
        edit->setMaxLength(length);
    // a date is typed as ДД.ММ.ГГГГ: the digits alone fill it
    const int f = bound.isActive() ? bound.fieldIndex(field) : -1;
    if (f >= 0 && bound.fieldDef(f).type == QMetaType::QDate)
        edit->setInputMask(DateBox::inputMaskText());
    m_bindings.insert(edit, Binding{field, pacino, nullptr, QString(), QString()});
    edit->installEventFilter(this);
    connect(edit, &QLineEdit::editingFinished, this, [this, edit, field, pacino] {
        Dataset& ds = pacino ? m_dm.sets.qpacino : m_dm.sets.qPacient;
        // Only typed text is written; the flag is cleared before the write, so a refused text is
        // not sent again on the next exit unless typed again.
        if (!edit->isModified())
            return;
        edit->setModified(false);
        const QString text = typedText(*edit);
        try {
            if (!ds.isEditing())
                ds.edit();
            ds.setText(field, text);
        } catch (const SilentAbort&) {
        } catch (const DataError& e) {
            m_dialogs.message(e.text(), MessageKind::Error);
        }
    });
    return edit;
}

QComboBox* Tnewmapfrm::addLookup(QComboBox*& slot, const QString& name, const QString& field, Dataset& lookup,
                                 const QString& key, const QString& display, bool pacino)
{
    // The box is at least 12 characters wide whatever its items.
    auto* box = new QComboBox(pacino ? static_cast<QWidget*>(this) : m_header);
    slot = box;
    box->setObjectName(name);
    box->setMinimumContentsLength(12);
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_bindings.insert(box, Binding{field, pacino, &lookup, key, display});
    box->installEventFilter(this);
    // closing the drop-down list moves on like Enter
    box->view()->installEventFilter(this);
    // The view is mapped back to its box, since the Hide event arrives from the view.
    m_listViews.insert(box->view(), box);
    // The chosen item's data is stored; the first item carries null, so choosing it clears the
    // field. Failures, including a failed edit, are reported.
    connect(box, qOverload<int>(&QComboBox::activated), this, [this, box, field, pacino](int index) {
        Dataset& ds = pacino ? m_dm.sets.qpacino : m_dm.sets.qPacient;
        reportFailures(m_dialogs, [&] {
            if (!ds.isEditing())
                ds.edit();
            ds.setValue(field, box->itemData(index));
        });
    });
    return box;
}

void Tnewmapfrm::fillLookup(QComboBox* box, Dataset& lookup, const QString& key, const QString& display)
{
    // Signals are blocked while the items are rebuilt, so no handler sees the intermediate
    // indexes.
    const QSignalBlocker block(box);
    box->clear();
    // An empty first item with null data stands for no value; a closed lookup or one without the
    // key field gives only that item.
    box->addItem(QString(), QVariant());
    if (!lookup.isActive() || !lookup.hasField(key))
        return;
    const int k = lookup.fieldIndex(key);
    // Without the display field, the key is shown.
    const int d = lookup.hasField(display) ? lookup.fieldIndex(display) : k;
    // The inpatient and day-hospital rows of these lists share their names:
    // the code tells them apart.
    const bool withCode = box == m_c.visitResult || box == m_c.outcome;
    for (int row = 0; row < lookup.recordCount(); ++row) {
        const QString name = lookup.valueAt(row, d).toString();
        const QVariant code = lookup.valueAt(row, k);
        // In these two lists an item reads code, space, name: code 101 with name X shows as "101
        // X"; the item data is the code in every list.
        box->addItem(withCode ? code.toString() + QLatin1Char(' ') + name : name, code);
    }
}

void Tnewmapfrm::reloadLookup(QComboBox* box)
{
    const auto it = m_bindings.constFind(box);
    // Only bound lists with a lookup can be reloaded.
    if (!box || it == m_bindings.cend() || !it->lookup)
        return;
    // The selection is remembered by its data and found again after the refill; null or a vanished
    // value falls back to the empty item. A failed refresh is shown and the box is left as it was.
    const QVariant current = box->currentData();
    try {
        it->lookup->refresh();
    } catch (const DataError& e) {
        m_dialogs.message(e.text(), MessageKind::Error);
        return;
    }
    fillLookup(box, *it->lookup, it->key, it->display);
    const QSignalBlocker block(box);
    const int index = current.isNull() ? 0 : box->findData(current);
    box->setCurrentIndex(index < 0 ? 0 : index);
}

// The boxes show what the case holds; a value that cannot be read is told
// and the card stays open with its edits.
void Tnewmapfrm::refreshControls()
{
    // A failure while reading is shown and ends that pass.
    reportFailures(m_dialogs, [this] { fillControls(); });
}

void Tnewmapfrm::fillControls()
{
    Dataset& p = m_dm.sets.qPacient;
    Dataset& ino = m_dm.sets.qpacino;
    for (auto it = m_bindings.cbegin(); it != m_bindings.cend(); ++it) {
        const Binding& b = it.value();
        Dataset& ds = b.pacino ? ino : p;
        // A field has a value only in an open dataset that is editing or has a row, and only if
        // the field exists; otherwise the box is cleared.
        const bool has = ds.isActive() && (ds.isEditing() || !ds.isEmpty()) && ds.hasField(b.field);
        const QVariant v = has ? ds.value(b.field) : QVariant();
        if (auto* edit = qobject_cast<QLineEdit*>(it.key())) {
            // A line box is not overwritten while it has the focus and holds typed text, so a
            // refresh from another rule does not wipe what is being typed.
            if (!edit->hasFocus() || !edit->isModified())
                edit->setText(has ? ds.text(b.field) : QString());
        } else if (auto* box = qobject_cast<QComboBox*>(it.key())) {
            if (box->isEditable() && box->hasFocus())
                continue;  // the name being typed stays
            // Lists are refilled from their lookup on every refresh.
            fillLookup(box, *b.lookup, b.key, b.display);
            const QSignalBlocker block(box);
            int index = v.isNull() ? 0 : box->findData(v);
            // A value missing from a list whose key and display are the same field, as in the name
            // lists, is added as an extra item so the stored name still shows; other missing
            // values show the empty item.
            if (index < 0 && b.key == b.display) {
                box->addItem(v.toString(), v);
                index = box->count() - 1;
            }
            box->setCurrentIndex(index < 0 ? 0 : index);
        } else if (auto* check = qobject_cast<QCheckBox*>(it.key())) {
            const QSignalBlocker block(check);
            // Only the value 1 ticks a box; null and any other value clear it.
            check->setChecked(v.toInt() == 1);
        }
    }
    // The talon follows the same rule as the line boxes.
    if (!m_c.talon->hasFocus() || !m_c.talon->isModified()) {
        const QString talon = p.isActive() && (p.isEditing() || !p.isEmpty()) ? p.text(l("TAL_NUM")).trimmed() : QString();
        m_c.talon->setText(rewriteTalon(talon));
        m_c.talon->setModified(false);
    }
    {
        QComboBox* scale = m_c.rehabilitationScale;
        const QSignalBlocker block(scale);
        // The scale is found by its stored text, an unknown or null text selecting the empty item;
        // its enabling follows REAB through rehabilitationScaleEnabled.
        const int index = scale->findText(p.value(l("SHRM")).toString().trimmed());
        scale->setCurrentIndex(index < 0 ? 0 : index);
        scale->setEnabled(rehabilitationScaleEnabled(p.value(l("REAB"))));
    }
    m_c.address->setText(m_dm.sets.AddressText());
    m_c.documents->setText(m_dm.sets.PolisText());
    m_c.documents->setToolTip(m_c.documents->text());
    const int insur = p.value(l("INSUR_C")).toInt();
    // The insurer list is disabled only in InoMode when INSUR_C is 3, 4 or 5.
    m_c.insurer->setEnabled(!(m_data.InoMode && (insur == 3 || insur == 4 || insur == 5)));
    const QVariant socium = p.value(l("SOCIUM"));
    // The working list is disabled only when SOCIUM holds -1; null keeps it enabled.
    m_c.working->setEnabled(socium.isNull() || socium.toInt() != -1);
    // Birth weight and its caption are enabled only when KONTING is 10.
    const bool newborn = p.value(l("KONTING")).toInt() == 10;
    m_c.birthWeight->setEnabled(newborn);
    if (QLabel* c = m_captions.value(m_c.birthWeight))
        c->setEnabled(newborn);
    // The mode is applied after the values on every refresh.
    applyMode();
}

void Tnewmapfrm::applyMode()
{
    const bool on = m_data.InoMode;
    // In InoMode the special case, its button and the workplace are enabled; outside it they are
    // disabled.
    for (QWidget* w : {static_cast<QWidget*>(m_c.specialCase), static_cast<QWidget*>(m_c.specialCaseButton),
                       static_cast<QWidget*>(m_c.workplace)})
        w->setEnabled(on);
    // Only the captions of the contract number and home LPU are greyed in InoMode; the boxes stay
    // enabled.
    for (QWidget* w : {m_c.contractNumber, m_c.homeLpu})
        if (QLabel* c = m_captions.value(w))
            c->setEnabled(!on);
    // The out-of-region panel is shown in both modes.
    m_panel4->show();
}

// Only OK is disabled; save checks it, so F8 is refused too, and askToCancel then closes without
// asking.
void Tnewmapfrm::setReadOnly(bool readOnly) { m_c.ok->setEnabled(!readOnly); }

// setChecked emits toggled only when the state changes, so a matching value runs no refusal rule.
void Tnewmapfrm::setRefusal(bool on) { m_c.refusal->setChecked(on); }

void Tnewmapfrm::focusFor(CardFocus focus)
{
    QWidget* target = nullptr;
    // Each CardFocus value names one widget; None leaves the focus where it is.
    switch (focus) {
    case CardFocus::Rezobr: target = m_c.visitResult; break;
    case CardFocus::Ishod: target = m_c.outcome; break;
    case CardFocus::OtkazCb: target = m_c.refusalReason; break;
    case CardFocus::RefusalBox: target = m_c.refusal; break;
    case CardFocus::MovementGrid: target = m_grid; break;
    case CardFocus::None: return;
    }
    target->setFocus();
}

void Tnewmapfrm::save()
{
    // A disabled OK also blocks F8 from the filter and from the grid.
    if (!m_c.ok->isEnabled())
        return;
    // pending typing of the focused box first
    if (auto* edit = qobject_cast<QLineEdit*>(focusWidget()))
        emit edit->editingFinished();
    // The second KSG text is handed over even if it was never edited.
    m_data.secondKsgBox = m_c.secondKsg->text();
    SaveOutcome out;
    reportFailures(m_dialogs, [&] { out = m_data.save(); });
    if (out.saved) {
        // Set before accept, so the focus leaving the boxes during the close runs no exit checks
        // and stores no typed names.
        m_saved = true;
        m_closing = true;
        accept();
        return;
    }
    refreshControls();
    // When save stops on a rule, the box that rule names takes the focus.
    if (out.stop)
        focusFor(out.stop->focus);
}

void Tnewmapfrm::cancel()
{
    // QDialog::reject is called directly, skipping this class's reject, which would ask again.
    m_closing = true;
    m_data.cancel();
    QDialog::reject();
}

void Tnewmapfrm::askToCancel()
{
    // typing in the focused box counts, as OK would take it
    if (auto* edit = qobject_cast<QLineEdit*>(focusWidget()))
        emit edit->editingFinished();
    // The question is asked only when the card can be saved and holds unsaved changes; its default
    // is No, and any answer but Yes keeps the card open.
    if (m_c.ok->isEnabled() && m_data.hasUnsavedChanges() &&
        m_dialogs.question(u("Изменения в карте не сохранены. Закрыть карту без сохранения?"),
                           DialogButton::Yes | DialogButton::No, MessageKind::Confirmation, {},
                           DialogButton::No) != DialogButton::Yes)
        return;
    cancel();
}

// Esc and the window's close both come to reject, so they ask as Cancel does.
void Tnewmapfrm::reject() { askToCancel(); }

void Tnewmapfrm::done(int result)
{
    // OK, Cancel, Esc and the close box all end here: the size the user
    // gave the card is kept for the next one
    try {
        settingsIni().write(kv::CardFormH, height());
        settingsIni().write(kv::CardFormW, width());
    } catch (const std::logic_error&) {
        // no settings file in this run
    } catch (const IniWriteError&) {
        // a settings file that cannot be written keeps the last size; the card still closes
    }
    QDialog::done(result);
}

bool Tnewmapfrm::eventFilter(QObject* watched, QEvent* event)
{
    auto* w = qobject_cast<QWidget*>(watched);
    // A double-click on the representative panel shows the hidden local outcome and result.
    if (watched == m_panel3 && event->type() == QEvent::MouseButtonDblClick) {
        showOutcomeBoxes();
        return true;
    }
    // A drop-down list closing, with or without a choice, moves the focus on; the move is deferred
    // to the event loop so it runs after the box has finished closing its list.
    if (event->type() == QEvent::Hide && m_listViews.contains(watched)) {
        QWidget* target = listClosedTarget(m_listViews.value(watched));
        if (target)
            QTimer::singleShot(0, this, [this, target] { moveFocusTo(target); });
    } else if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        // A typed name is written as its box loses the focus, unless the card is closing.
        if (event->type() == QEvent::FocusOut && !m_closing)
            commitTypedName(qobject_cast<QComboBox*>(w));
        // the representative statuses may have been edited in the reference book
        if (event->type() == QEvent::FocusIn && w && w == m_c.representativeStatus)
            reloadLookup(m_c.representativeStatus);
        // the representative's status and name and the special case keep their captions
        const bool plain = w == m_c.representativeStatus || w == m_c.representativeName || w == m_c.specialCase;
        // The focused box's caption turns red and goes back when the focus leaves.
        QLabel* c = m_captions.value(w);
        if (c && w && !plain)
            c->setStyleSheet(event->type() == QEvent::FocusIn ? l("color: red") : QString());
    } else if (event->type() == QEvent::KeyPress && w) {
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        // F8 saves from any filtered box; F6 jumps to the movement grid.
        case Qt::Key_F8: save(); return true;
        case Qt::Key_F6: m_grid->setFocus(); return true;
        case Qt::Key_Delete:
            // Delete outside the grid also clears OTKAZ while the case is being edited, then still
            // reaches the box.
            if (w != m_grid && m_dm.sets.qPacient.isEditing())
                m_dm.sets.qPacient.setValue(l("OTKAZ"), QVariant());
            return false;
        default: break;
        }
        // The grid's own keys are left to the grid.
        if (w != m_grid && navigationKey(w, key))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void Tnewmapfrm::buildNavigation()
{
    // These tables serve enterTarget, navigationKey and listClosedTarget; boxes whose next box
    // depends on the mode or a stored value are decided in enterTarget before the table is
    // consulted.
    const CardControls& c = m_c;
    // Enter moves on in this order; a null target keeps the focus where it is
    m_enterNext = {
        {c.payType, c.anonymity},          {c.anonymity, c.insuranceStatus},
        {c.insuranceStatus, c.historyNumber}, {c.historyNumber, c.surname},
        {c.birthWeight, c.surname},        {c.surname, c.firstName},
        {c.firstName, c.patronymic},       {c.patronymic, c.birthDate},
        {c.birthDate, c.sex},              {c.sex, c.address},
        {c.address, c.socialStatus},       {c.socialStatus, c.working},
        {c.working, c.documents},          {c.insurer, c.contractNumber},
        {c.contractNumber, c.childCare},   {c.homeLpu, c.referringLpu},
        {c.referringLpu, c.delivery},      {c.delivery, c.deliveryTerm},
        {c.deliveryTerm, c.careForm},      {c.careForm, c.hospitalisation},
        {c.hospitalisation, c.visitResult}, {c.visitResult, nullptr},
        {c.outcome, nullptr},              {c.localResult, c.directedBy},
        {c.refusalReason, c.injuryDate},   {c.ksgList, c.injuryDate},
        {c.injuryDate, c.injuryKind},      {c.representativeStatus, c.representativeName},
        {c.representativeName, c.specialCase}, {c.specialCase, m_grid},
    };
    // keys that jump to another box
    m_jumps = {
        {c.patronymic, Qt::Key_PageUp, c.firstName},  {c.birthDate, Qt::Key_PageUp, c.patronymic},
        {c.injuryDate, Qt::Key_PageUp, c.injuryKind}, {c.representativeName, Qt::Key_Down, c.specialCase},
        {c.representativeName, Qt::Key_Up, c.representativeStatus}, {c.specialCase, Qt::Key_Up, c.representativeName},
    };
    // boxes whose drop-down list, closed, moves on as Enter does
    m_listMovesOn = {c.payType,     c.anonymity,  c.insuranceStatus, c.firstName,  c.patronymic, c.sex,
                     c.socialStatus, c.working,    c.insurer,         c.delivery,   c.deliveryTerm,
                     c.careForm,     c.hospitalisation, c.localOutcome, c.localResult, c.directedBy,
                     c.injuryKind};
}

bool Tnewmapfrm::navigationKey(QWidget* w, QKeyEvent* key)
{
    const int k = key->key();
    if (k == Qt::Key_Return || k == Qt::Key_Enter) {
        // A typed name is written before Enter moves, as leaving the box would do.
        commitTypedName(qobject_cast<QComboBox*>(w));
        const std::optional<QWidget*> target = enterTarget(w);
        // A box missing from the Enter table moves on in tab order; a null target keeps the focus
        // and still uses up the key.
        if (!target) {
            focusNextChild();
            return true;
        }
        // Tab focus selects a line box's whole text; after the history number or birth weight the
        // cursor goes to the end of the next box instead.
        if (*target && moveFocusTo(*target) && (w == m_c.historyNumber || w == m_c.birthWeight))
            if (auto* edit = qobject_cast<QLineEdit*>(*target))
                edit->end(false);
        return true;
    }
    // F1 in either LPU box opens the organisation picker.
    if ((w == m_c.homeLpu || w == m_c.referringLpu) && k == Qt::Key_F1) {
        pickOrganisation(w == m_c.homeLpu ? OrganisationBox::Home : OrganisationBox::Referring);
        return true;
    }
    // F1, Down and Ctrl+A open the address and documents pages; F1 and Down open the special-case
    // page.
    const bool ctrlA = k == Qt::Key_A && key->modifiers().testFlag(Qt::ControlModifier);
    if (w == m_c.address && (k == Qt::Key_F1 || k == Qt::Key_Down || ctrlA)) {
        openAddressPage();
        return true;
    }
    if (w == m_c.documents && (k == Qt::Key_F1 || k == Qt::Key_Down || ctrlA)) {
        openDocumentsPage();
        return true;
    }
    if (w == m_c.specialCase && (k == Qt::Key_F1 || k == Qt::Key_Down)) {
        openSpecialCasePage();
        return true;
    }
    // The & character steps back: from the contract number to the insurer, and from child care to
    // the documents in InoMode or to the contract number outside it.
    if (key->text() == QLatin1String("&")) {
        if (w == m_c.contractNumber) {
            moveFocusTo(m_c.insurer);
            return true;
        }
        if (w == m_c.childCare) {
            moveFocusTo(m_data.InoMode ? static_cast<QWidget*>(m_c.documents) : m_c.contractNumber);
            return true;
        }
    }
    // Jumps are checked last, in table order; the first match wins.
    for (const Jump& j : m_jumps)
        if (w == j.from && k == j.key) {
            moveFocusTo(j.to);
            return true;
        }
    return false;
}

std::optional<QWidget*> Tnewmapfrm::enterTarget(QWidget* from) const
{
    const CardControls& c = m_c;
    const bool ino = m_data.InoMode;
    const Dataset& p = m_dm.sets.qPacient;
    // An absent field or a closed dataset reads as null, which toInt turns into 0.
    auto field = [&p](const char* f) {
        return p.isActive() && p.hasField(l(f)) ? p.value(l(f)) : QVariant();
    };
    // From the documents, child care and local outcome the next box depends on InoMode.
    if (from == c.documents)
        return ino ? static_cast<QWidget*>(c.childCare) : c.insurer;
    if (from == c.childCare)
        return ino ? c.referringLpu : c.homeLpu;
    if (from == c.localOutcome)
        return ino ? static_cast<QWidget*>(c.directedBy) : c.localResult;
    if (from == c.directedBy) {
        const QVariant effect = field("EFFECT");
        // EFFECT 6 leads to the refusal reason; null or any other value to the injury date.
        return !effect.isNull() && effect.toInt() == 6 ? static_cast<QWidget*>(c.refusalReason) : c.injuryDate;
    }
    if (from == c.injuryKind) {
        const int insur = field("INSUR_C").toInt();
        // INSUR_C 3, 4 or 5 leads to the workplace, anything else to the movement grid.
        return insur == 3 || insur == 4 || insur == 5 ? static_cast<QWidget*>(c.workplace) : m_grid;
    }
    const auto it = m_enterNext.constFind(from);
    // No entry returns nullopt, which callers treat differently from an entry whose target is
    // null.
    if (it == m_enterNext.cend())
        return std::nullopt;
    return it.value();
}

QWidget* Tnewmapfrm::listClosedTarget(QComboBox* box) const
{
    // These two move on when their list closes even though Enter from them keeps the focus.
    if (box == m_c.visitResult)
        return m_c.outcome;
    if (box == m_c.outcome)
        return m_c.directedBy;
    // Other lists move on only if listed in m_listMovesOn, to their Enter target; nullopt becomes
    // null, so no move.
    if (!m_listMovesOn.contains(box))
        return nullptr;
    return enterTarget(box).value_or(nullptr);
}

bool Tnewmapfrm::moveFocusTo(QWidget* target)
{
    // a hidden or disabled target is skipped: the focus stays
    if (!target || !target->isVisibleTo(this) || !target->isEnabled())
        return false;
    // TabFocusReason makes the focus arrive as it would by Tab.
    target->setFocus(Qt::TabFocusReason);
    return true;
}

void Tnewmapfrm::pickOrganisation(OrganisationBox which)
{
    const bool home = which == OrganisationBox::Home;
    QLineEdit* edit = home ? m_c.homeLpu : m_c.referringLpu;
    // The Ru layout is requested; the home box uses the Lpu book, the referring box the F003 book.
    SwitchKeyboardLayout(l("Ru"));
    const std::optional<SpravPick> pick = m_openPicker(home ? SpravMode::Lpu : SpravMode::F003, this);
    const QString code = pick ? pick->code.trimmed() : QString();
    // A closed picker or a blank code changes nothing.
    if (code.isEmpty())
        return;
    Dataset& p = m_dm.sets.qPacient;
    try {
        if (!p.isEditing())
            p.edit();
        p.setText(home ? l("LPU_HOME") : l("LPU_DIRECT"), code);
    } catch (const SilentAbort&) {
    } catch (const DataError& e) {
        m_dialogs.message(e.text(), MessageKind::Error);
    }
    // Cleared so the box's own editingFinished does not write its old text over the picked code.
    edit->setModified(false);
    refreshControls();
}

void Tnewmapfrm::openAddressPage()
{
    SwitchKeyboardLayout(l("Ru"));
    reportFailures(m_dialogs, [this] {
        // INSUR_C 3 or 4 opens the coded address page; 5 and every other value the plain one.
        const int insur = m_dm.sets.qPacient.value(l("INSUR_C")).toInt();
        m_openSelection(insur == 3 || insur == 4 ? SelectionMode::AddressCoded : SelectionMode::Address, this);
    });
    refreshControls();
}

void Tnewmapfrm::openDocumentsPage()
{
    const bool ino = m_data.InoMode;
    // In InoMode the area dataset is reopened first; a failure is shown and the page still opens.
    if (ino) {
        try {
            m_dm.sets.area.close();
            m_dm.sets.area.open();
        } catch (const DataError& e) {
            m_dialogs.message(e.text(), MessageKind::Error);
        }
    }
    reportFailures(m_dialogs,
                   [&] { m_openSelection(ino ? SelectionMode::DocumentsOutOfRegion : SelectionMode::Documents, this); });
    refreshControls();
    // Afterwards the focus moves on as Enter from the documents would.
    moveFocusTo(ino ? static_cast<QWidget*>(m_c.childCare) : m_c.contractNumber);
}

void Tnewmapfrm::openSpecialCasePage()
{
    // what is typed in an out-of-region box goes to the row first
    if (auto* edit = qobject_cast<QLineEdit*>(focusWidget())) {
        // Only an out-of-region box with typed text is written; any exception is ignored and the
        // box stays modified.
        const Binding b = m_bindings.value(edit);
        if (b.pacino && edit->isModified()) {
            Dataset& ino = m_dm.sets.qpacino;
            try {
                if (!ino.isEditing())
                    ino.edit();
                ino.setText(b.field, edit->text());
                edit->setModified(false);
            } catch (const std::exception&) {
            }
        }
    }
    reportFailures(m_dialogs, [this] { m_openSelection(SelectionMode::SpecialCase, this); });
    refreshControls();
}

void Tnewmapfrm::addName(NameList list)
{
    const bool first = list == NameList::FirstNames;
    // The selection page returns the name to store, or nothing when closed without one.
    const std::optional<QString> stored =
        m_openSelection(first ? SelectionMode::FirstName : SelectionMode::Patronymic, this);
    const QString name = stored ? stored->trimmed() : QString();
    if (name.isEmpty())
        return;
    Dataset& p = m_dm.sets.qPacient;
    try {
        if (!p.isEditing())
            p.edit();
        // First names go to FIRST_NAME and patronymics to LAST_NAME.
        p.setValue(first ? l("FIRST_NAME") : l("LAST_NAME"), name);
    } catch (const DataError& e) {
        m_dialogs.message(e.text(), MessageKind::Error);
    }
    refreshControls();
}

void Tnewmapfrm::deleteName(NameList list)
{
    const bool first = list == NameList::FirstNames;
    // The trimmed name shown in the box is deleted, nothing for an empty box; failures are
    // reported by the menu handler that calls this.
    const QString name = (first ? m_c.firstName : m_c.patronymic)->currentText().trimmed();
    if (name.isEmpty())
        return;
    if (first)
        m_data.deleteFirstName(name);
    else
        m_data.deleteLastName(name);
    refreshControls();
}

void Tnewmapfrm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The name is split and the card marked unchanged only on the first show, in that order, so
    // the split parts belong to the state Cancel compares with.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    fillRepresentativeName();
    // what the card shows on opening is what Cancel compares with
    m_data.markUnchanged();
}

void Tnewmapfrm::fillRepresentativeName()
{
    Dataset& ino = m_dm.sets.qpacino;
    // Only an open qpacino with a row or an insert, a FIO field and a non-blank FIO is split.
    if (!ino.isActive() || (!ino.isEditing() && ino.isEmpty()) || !ino.hasField(l("FIO")))
        return;
    const QString fio = ino.text(l("FIO"));
    if (fio.trimmed().isEmpty())
        return;
    const RepresentativeName parts = splitRepresentative(fio);
    const std::pair<const char*, QString> fill[] = {{"FAM_P", parts.fam}, {"IM_P", parts.im}, {"OT_P", parts.ot}};
    try {
        for (const auto& [field, value] : fill) {
            // A part fills its field only when the field exists, holds no text and the part is not
            // empty; with FAM_P already filled, only IM_P and OT_P can be written.
            if (!ino.hasField(l(field)) || !ino.text(l(field)).isEmpty() || value.isEmpty())
                continue;
            if (!ino.isEditing())
                ino.edit();
            ino.setText(l(field), value);
        }
    } catch (const DataError& e) {
        m_dialogs.message(e.text(), MessageKind::Error);
    }
    refreshControls();
}

// ---- entry point -----------------------------------------------------------------------

bool openCaseCard(QWidget* parent, TDM& dm, UserDialogs& dialogs, const CaseCardOptions& options)
{
    // Set before the card is built, so everything its constructor runs sees them; PersonLookupDone
    // is the opposite of isNew.
    state().CaseIsNew = options.isNew;
    state().PersonLookupDone = !options.isNew;
    Tnewmapfrm card(dm, dialogs, parent);
    // When refusalTicked is true, ticking the box here runs the refusal rule before the card
    // shows.
    card.setRefusal(options.refusalTicked);
    card.setReadOnly(options.readOnly);
    card.exec();
    // Returns what saved() reports once the modal card has closed.
    return card.saved();
}

}  // namespace taven
