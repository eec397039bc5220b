#include "card/gui/NewMapForm.h"

#include "card/gui/CaseCard.h"
#include "card/gui/LpuSelFrm.h"
#include "card/gui/MovementGrid.h"
#include "card/gui/OncologyForms.h"
#include "card/CardRules.h"
#include "data/gui/Spravfrm.h"
#include "data/DM.h"
#include "platform/ProgramState.h"
#include "platform/SettingsIni.h"
#include "platform/UserDialogs.h"
#include "platform/Utility.h"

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

namespace taven {

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }
QString l(const char* s) { return QString::fromLatin1(s); }

constexpr TextSetting kRegionCode{kv::Site, "RegionCode", ""};

// Reference-book modes of the organisation pickers and the selection
// dialog's person pages.
constexpr int kPickLpuAll = 41;
constexpr int kPickF003 = 2122020;
constexpr int kPageAddress = 1100;
constexpr int kPageAddressCoded = 1110;
constexpr int kPageDocuments = 1101;
constexpr int kPageDocumentsIno = 1111;
constexpr int kPageSpecialCase = 1112;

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
    m_openPicker = [this](QWidget* owner) {
        try {
            Tspravfrm form(m_dm, m_dialogs, owner);
            form.exec();
        } catch (const SilentAbort&) {
        } catch (const DataError& e) {
            m_dialogs.message(e.text(), MessageKind::Error);
        } catch (const std::exception& e) {
            m_dialogs.message(QString::fromLocal8Bit(e.what()), MessageKind::Error);
        }
    };
    m_openCasePage = [this](int mode, QWidget* owner) { return openCasePage(m_dm, m_dialogs, mode, owner); };
    setWindowTitle(u("Карта пролеченного пациента"));
    QFont f = font();
    f.setPointSize(9);
    setFont(f);
    TDMDatasets& s = dm.sets;

    m_setup = m_data.setUp();
    resize(1300, readSetting(kv::CardFormH, 550));

    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(4, 4, 4, 2);
    top->setSpacing(3);
    auto* upper = new QHBoxLayout;
    top->addLayout(upper);
    m_header = new QWidget(this);
    m_grid_layout = new QGridLayout(m_header);
    m_grid_layout->setContentsMargins(0, 0, 0, 0);
    m_grid_layout->setHorizontalSpacing(4);
    m_grid_layout->setVerticalSpacing(2);
    upper->addWidget(m_header, 3);

    int r = 0;
    // column 0: the person
    place(r++, 0, caption(l("MyEdit1"), u("Источник фин-я")),
          addLookup(l("paytypecb"), l("PAYTYPE_ID"), s.paytype, l("PAYTYPE_ID"), l("PAYTYPE_NAME")));
    place(r++, 0, caption(l("MyEdit2"), u("Анонимность")),
          addLookup(l("anonymcb"), l("ANONYM_ID"), s.anonym, l("ANONYM_ID"), l("ANONYM_NAME")));
    place(r++, 0, caption(l("MyEdit10"), u("Страх. статус")),
          addLookup(l("insuredit"), l("INSUR_C"), s.insur, l("INSURID"), l("INSURSHORTNAME")));
    place(r++, 0, caption(l("MyEdit3"), u("№ ист. болезни")), addText(l("nibedit"), l("NIB"), false, 30));
    place(r++, 0, caption(l("MyEdit4"), u("Фамилия")), addText(l("surnameedit"), l("SUR_NAME")));
    {
        auto* box = addLookup(l("firstncb"), l("FIRST_NAME"), s.firstn, l("FIRSTNAME"), l("FIRSTNAME"));
        box->setEditable(true);
        place(r++, 0, caption(l("MyEdit5"), u("Имя")), box);
        auto* last = addLookup(l("lastncb"), l("LAST_NAME"), s.lastn, l("LASTNAME"), l("LASTNAME"));
        last->setEditable(true);
        place(r++, 0, caption(l("MyEdit6"), u("Отчество")), last);
        for (QComboBox* names : {box, last}) {
            names->setContextMenuPolicy(Qt::CustomContextMenu);
            connect(names, &QWidget::customContextMenuRequested, this, [this, names](const QPoint& at) {
                names->setFocus();
                QMenu menu(this);
                QAction* add = menu.addAction(u("Добавить"));
                QAction* del = menu.addAction(u("Удалить"));
                QAction* chosen = menu.exec(names->mapToGlobal(at));
                if (chosen && chosen == add)
                    addName(names->objectName());
                else if (chosen == del)
                    deleteName(names->objectName());
            });
        }
    }
    place(r++, 0, caption(l("MyEdit7"), u("Дата рождения")), addText(l("bdateedit"), l("BDATE")));
    place(r++, 0, caption(l("MyEdit8"), u("Пол")),
          addLookup(l("RxDBLookupCombo2"), l("SEX"), s.sex, l("SEX_ID"), l("SEX_NAME")));
    m_address = new QLineEdit(m_header);
    m_address->setObjectName(l("addressedit"));
    m_address->setReadOnly(true);
    m_address->installEventFilter(this);
    m_controls.insert(l("addressedit"), m_address);
    place(r++, 0, caption(l("MyEdit9"), u("Адрес")), withPageButton(m_address, [this] { openAddressPage(); }));
    place(r++, 0, caption(l("Edit16"), u("Особ. случай")), addText(l("DBEdit5"), l("OS_SLUCH")));
    place(r++, 0, caption(l("Edit18"), u("Приз. новорож.")), addText(l("DBEdit4"), l("NOVOR"), false, 2));
    place(r++, 0, caption(l("Edit15"), u("Гериа. статус")), addCheck(l("DBCheckBox2"), l("GERIA"), QString()));

    // column 1: status, documents, insurer
    r = 0;
    place(r++, 2, caption(l("MyEdit11"), u("Соц.положение")),
          addLookup(l("sociumcb"), l("SOCIUM"), s.socium, l("SOCIUM_ID"), l("SOCIUM_NAME")));
    place(r++, 2, caption(l("MyEdit12"), u("Признак работ.")),
          addLookup(l("kontingcb"), l("KONTING"), m_data.konting, l("CODE"), l("NAME")));
    m_documents = new QLineEdit(m_header);
    m_documents->setObjectName(l("doctypeedit"));
    m_documents->setReadOnly(true);
    m_documents->installEventFilter(this);
    m_controls.insert(l("doctypeedit"), m_documents);
    place(r++, 2, caption(l("MyEdit13"), u("Документы")), withPageButton(m_documents, [this] { openDocumentsPage(); }));
    place(r++, 2, caption(l("MyEdit14"), u("Страх. компания")),
          addLookup(l("smoedit"), l("COMPANY"), s.company, l("COMPANY_ID"), l("COMPANY_NAME")));
    place(r++, 2, caption(l("MyEdit15"), u("№ договора")), addText(l("ndogedit"), l("NDOG")));
    place(r++, 2, caption(l("MyEdit29"), u("Уход за ребенком")),
          addCheck(l("pr_m"), l("PR_M"), QString()));
    place(r++, 2, caption(l("MyEdit16"), u("ЛПУ по месту жит.")), addText(l("lpuhome"), l("LPU_HOME"), false, 3));
    place(r++, 2, caption(l("MyEdit17"), u("Направившее ЛПУ")), addText(l("lpudirect"), l("LPU_DIRECT"), false, 6));
    place(r++, 2, caption(l("Edit12"), u("Вес новорожденного")),
          addText(l("birthweight"), l("BIRTHWEIGHT"), false, 4));
    {
        m_talon = new QLineEdit(m_header);
        m_talon->setObjectName(l("talon"));
        m_talon->setInputMask(QString::fromLatin1(kTalonMask));
        m_talon->installEventFilter(this);
        m_controls.insert(l("talon"), m_talon);
        connect(m_talon, &QLineEdit::editingFinished, this, [this] {
            if (!m_talon->isModified())
                return;
            m_talon->setModified(false);
            storeValue(m_dm.sets.qPacient, l("TAL_NUM"), talonValue(m_talon->text()));
        });
        place(r++, 2, caption(l("Label_talon"), u("№ талона на ВМП")), m_talon);
    }
    place(r++, 2, caption(l("Label_tal_d"), u("Дата выд талона на ВМП")), addText(l("DBDateEdit3"), l("TAL_D")));
    place(r++, 2, caption(l("Label_tal_p"), u("Дата планир. госпитал.")), addText(l("DBDateEdit4"), l("TAL_P")));
    place(r++, 2, caption(l("Label_npr_date"), u("Дата направ на лечение")),
          addText(l("DBDateEdit2"), l("NPR_DATE")));

    // column 2: the stay
    r = 0;
    place(r++, 4, caption(l("MyEdit18"), u("Вид доставки ")),
          addLookup(l("deliverycb"), l("DELIVERY"), s.delivery, l("DELIVERY_ID"), l("DELIVERY_NAME")));
    place(r++, 4, caption(l("MyEdit19"), u("Срок доставки")),
          addLookup(l("diseasehcb"), l("DISEASEH"), s.diseaseh, l("DISEASEHID"), l("DISEASEHNAME")));
    place(r++, 4, caption(l("MyEdit30"), u("Форма оказания помощи")),
          addLookup(l("form_pom"), l("FORM_POM"), s.spr_form_pom, l("ID"), l("NAME")));
    place(r++, 4, caption(l("MyEdit20"), u("Вид госпитализации ")),
          addLookup(l("hospitcb"), l("HOSPIT"), s.hospit, l("HOSPIT_ID"), l("HOSPIT_NAME")));
    place(r++, 4, caption(l("MyEdit21"), u("Результат обращения")),
          addLookup(l("rezobr"), l("REZOBR"), s.rezobr, l("ID"), l("CAPTION")));
    place(r++, 4, caption(l("MyEdit22"), u("Исход заболевания")),
          addLookup(l("ishod"), l("ISHOD"), s.ishod, l("ID"), l("CAPTION")));
    place(r++, 4, caption(l("MyEdit23"), u("Кем направлен")),
          addLookup(l("directedcb"), l("DIRECT_ID"), s.directed, l("DIRECT_ID"), l("DIRECT_NAME")));
    place(r++, 4, caption(l("MyEdit28"), u("Причина отказа")),
          addLookup(l("otkazcb"), l("OTKAZ"), s.otkaz, l("OTKAZ_ID"), l("OTKAZ_NAME")));
    {
        auto* injuryRow = new QWidget(m_header);
        auto* h = new QHBoxLayout(injuryRow);
        h->setContentsMargins(0, 0, 0, 0);
        QLineEdit* date = addText(l("DBDateEdit1"), l("DATE_TR"));
        date->setMaximumWidth(90);
        QComboBox* kind = addLookup(l("travmacb"), l("VID_TR"), s.spr_travma, l("COD"), l("NAME_T"));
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
        h->addWidget(addText(l("eKSG"), l("KSG")));
        QComboBox* ksgLook = addLookup(l("KSGLook"), l("KSG"), m_data.ksgResult, l("KSG"), l("KSG"));
        ksgLook->hide();
        connect(ksgLook, qOverload<int>(&QComboBox::activated), this, [this] { m_data.UserKsgEdited = true; });
        h->addWidget(ksgLook);
        m_secondKsg = new QLineEdit(m_setup.secondKsgText.isEmpty() ? l("0") : m_setup.secondKsgText, ksgRow);
        m_secondKsg->setObjectName(l("Edit14"));
        m_controls.insert(l("Edit14"), m_secondKsg);
        h->addWidget(m_secondKsg);
        connect(m_secondKsg, &QLineEdit::textEdited, this, [this](const QString& t) {
            m_data.UserKsgEdited = true;
            m_data.secondKsgBox = t;
        });
        m_refusal = new QCheckBox(u("Отказник"), ksgRow);
        m_refusal->setObjectName(l("CB_otkaz"));
        m_controls.insert(l("CB_otkaz"), m_refusal);
        connect(m_refusal, &QCheckBox::toggled, this, [this](bool on) {
            m_data.setRefusal(on);
            refreshControls();
        });
        h->addWidget(m_refusal);
        place(r++, 4, caption(l("Edit8"), u("КСГ")), ksgRow);
    }
    {
        auto* flags = new QWidget(m_header);
        auto* h = new QHBoxLayout(flags);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(addCheck(l("post"), l("POST"), u("пост")));
        h->addWidget(addCheck(l("DBCheckBox4"), l("CRIT_SOP"), u("КСЛП сопутствующего заболевания")));
        h->addStretch();
        m_grid_layout->addWidget(flags, r++, 4, 1, 2);
    }
    {
        auto* reab = new QWidget(m_header);
        auto* h = new QHBoxLayout(reab);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(addCheck(l("DBCheckBox3"), l("REAB"), u("Реабилитация в реанимации")));
        m_shrm = new QComboBox(reab);
        m_shrm->setObjectName(l("cbSHRM"));
        m_shrm->addItem(QString());
        m_shrm->addItems(rehabilitationScales());
        m_controls.insert(l("cbSHRM"), m_shrm);
        connect(m_shrm, qOverload<int>(&QComboBox::activated), this, [this](int index) {
            storeValue(m_dm.sets.qPacient, l("SHRM"), index > 0 ? QVariant(m_shrm->itemText(index)) : QVariant());
        });
        h->addWidget(m_shrm);
        h->addStretch();
        m_grid_layout->addWidget(reab, r++, 4, 1, 2);
    }

    // the local outcome and result: hidden until the representative panel is double-clicked
    for (const auto& [name, label, text] : {std::tuple{"effectcb", "Label_effect", "Исход"},
                                           std::tuple{"resultcb", "Label_result", "Результат"}}) {
        const bool effect = QLatin1String(name) == QLatin1String("effectcb");
        QComboBox* box = effect ? addLookup(l(name), l("EFFECT"), m_data.EFFECT, l("EFFECT_ID"), l("EFFECT_NAME"))
                                : addLookup(l(name), l("RESULT"), m_data.result_ino, l("RESULTID"), l("RESULTNAME"));
        QLabel* c = caption(l(label), u(text));
        place(r++, 4, c, box);
        box->hide();
        c->hide();
    }
    // the out-of-region panel
    m_panel4 = new QGroupBox(u("Данные по иногороднему и др: "), this);
    m_panel4->setObjectName(l("Panel4"));
    m_inoLayout = new QGridLayout(m_panel4);
    m_inoLayout->setContentsMargins(4, 2, 4, 2);
    m_inoLayout->setVerticalSpacing(2);
    auto inoRow = [this](int row, const QString& captionText, QWidget* editor) {
        auto* label = new QLabel(captionText, m_panel4);
        m_inoLayout->addWidget(label, row, 0);
        m_inoLayout->addWidget(editor, row, 1);
        m_captions.insert(editor, label);
        if (QWidget* box = m_pageBoxes.value(editor))
            m_captions.insert(box, label);
    };
    int ir = 0;
    inoRow(ir++, u("Место рождения"), addText(l("MR"), l("MR"), true));
    inoRow(ir++, u("ОКАТО рег."), addLookup(l("OKATOG"), l("OKATOG"), s.area_real, l("COD2"), l("NAME"), true));
    inoRow(ir++, u("ОКАТО пребыв."), addLookup(l("OKATOP"), l("OKATOP"), s.area_real, l("COD2"), l("NAME"), true));
    inoRow(ir++, u("Вид помощи"),
           addLookup(l("VIDPOM"), l("VIDPOM"), s.spr_vidpom, l("ID_VIDPOM"), l("VIDPOM_NAME"), true));
    {
        QLineEdit* os = addText(l("os_sl"), l("OS_SL"), true, 4);
        inoRow(ir++, u("Особый случай"), withPageButton(os, [this] { openSpecialCasePage(); }));
    }
    auto* workpl = addText(l("WORKPL"), l("WORKPL"), true);
    workpl->hide();
    inoRow(ir++, u("Специальность"), specialtyRow(l("PRVS"), s.Q_SPR_SPEC, l("CODE"), l("SPECIALTY")));
    inoRow(ir++, u("Профиль МП"), specialtyRow(l("PROFIL"), s.Q_SPR_NEW_PROFIL, l("ID"), l("PROFIL")));

    // the representative
    m_panel3 = new QGroupBox(u("Данные представителя:"), this);
    m_panel3->setObjectName(l("Panel3"));
    m_panel3->installEventFilter(this);
    auto* repLayout = new QGridLayout(m_panel3);
    repLayout->setContentsMargins(4, 2, 4, 2);
    repLayout->setVerticalSpacing(2);
    int pr = 0;
    auto repRow = [this, repLayout, &pr](const QString& captionText, QWidget* editor) {
        auto* label = new QLabel(captionText, m_panel3);
        repLayout->addWidget(label, pr, 0);
        repLayout->addWidget(editor, pr++, 1);
        m_captions.insert(editor, label);
    };
    repRow(u("Статус предст-ля"), addLookup(l("statuspcb"), l("STATUS_P"), s.predst, l("ID"), l("NAMEPRED"), true));
    repRow(u("Ф.И.О. предст-ля"), addText(l("DBEdit2"), l("FIO"), true));
    // several boxes on one line under one caption
    auto repLine = [this, repLayout, &pr](const QString& captionText, std::initializer_list<QWidget*> editors) {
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
    repLine(u("Фам. Имя Отч."), {addText(l("DBEdit8"), l("FAM_P"), true), addText(l("DBEdit9"), l("IM_P"), true),
                                 addText(l("DBEdit10"), l("OT_P"), true)});
    repLine(u("Пол, дата рожд."), {addLookup(l("W_P"), l("W_P"), s.sex, l("SEX_ID"), l("SEX_NAME"), true),
                                    addText(l("DR_P"), l("DR_P"), true)});
    repRow(u("СНИЛС"), addText(l("SNILS"), l("SNILS"), true, 14));
    auto* right = new QVBoxLayout;
    right->setSpacing(3);
    right->addWidget(m_panel4);
    right->addWidget(m_panel3);
    right->addStretch();
    upper->addLayout(right, 1);

    // the movements
    auto* movements = new QGroupBox(u("движение пациента"), this);
    auto* mv = new QVBoxLayout(movements);
    mv->setContentsMargins(2, 2, 2, 2);
    m_grid = new MovementGrid(dm, dialogs, movements);
    m_grid->setSaveHandler([this] { okbtnClick(); });
    m_grid->setOncologyOpener([this] {
        OncologyCaseForm form(m_dm, m_dm.sets.qpacmov, m_dialogs, this);
        form.exec();
    });
    mv->addWidget(m_grid);
    top->addWidget(movements, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_ok = new QPushButton(u("ОК"), this);
    m_ok->setObjectName(l("okbtn"));
    auto* cancel = new QPushButton(u("Отмена"), this);
    cancel->setObjectName(l("cancelbtn"));
    m_ok->setAutoDefault(false);
    cancel->setAutoDefault(false);
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);
    top->addLayout(buttons);
    connect(m_ok, &QPushButton::clicked, this, &Tnewmapfrm::okbtnClick);
    connect(cancel, &QPushButton::clicked, this, &Tnewmapfrm::cancelbtnClick);
    m_status = new QStatusBar(this);
    m_status->setSizeGripEnabled(false);
    m_status->showMessage(m_dm.sets.caseStatus);
    top->addWidget(m_status);

    // field rules on leaving
    auto onExit = [this](const char* name, std::function<void()> rule) {
        auto* edit = qobject_cast<QLineEdit*>(m_controls.value(l(name)));
        connect(edit, &QLineEdit::editingFinished, this, [this, rule] {
            rule();
            refreshControls();
        });
    };
    for (const char* n : {"nibedit", "birthweight"}) {
        auto* edit = qobject_cast<QLineEdit*>(m_controls.value(l(n)));
        connect(edit, &QLineEdit::editingFinished, this, [this, edit] {
            if (m_closing)
                return;
            if (!m_data.nibExit())
                edit->setFocus();
            refreshControls();
        });
    }
    onExit("surnameedit", [this] { m_data.fillFromPreviousCase(); });
    onExit("bdateedit", [this] {
        m_data.birthDateExit(m_dm.sets.qPacient.value(l("BDATE")).toDate(),
                             readSetting(kv::CardBdate, QDate(1890, 1, 1)));
    });
    onExit("lpuhome", [this] { m_data.lpuHomeExit(); });
    onExit("lpudirect", [this] { m_data.lpuDirectExit(readSetting(kRegionCode, QString())); });

    auto onChoose = [this](const char* name, std::function<void()> rule) {
        auto* box = qobject_cast<QComboBox*>(m_controls.value(l(name)));
        connect(box, qOverload<int>(&QComboBox::activated), this, [this, rule] {
            rule();
            refreshControls();
        });
    };
    onChoose("insuredit", [this] { m_data.insuranceChanged(); });
    onChoose("effectcb", [this] { m_data.effectChanged(); });
    onChoose("sociumcb", [this] { m_data.sociumChanged(); });
    onChoose("firstncb", [this] {
        m_data.firstNameChosen(readSetting(kv::CardOtchA, false));
        m_data.fillFromPreviousCase();
    });
    onChoose("lastncb", [this] { m_data.fillFromPreviousCase(); });
    onChoose("RxDBLookupCombo2", [this] { m_data.fillFromPreviousCase(); });

    // a refused value is named in messages as the card captions its box
    for (auto it = m_captions.cbegin(); it != m_captions.cend(); ++it) {
        const auto b = m_bindings.constFind(it.key());
        if (b != m_bindings.cend() && !b->field.isEmpty())
            (b->pacino ? m_dm.sets.qpacino : m_dm.sets.qPacient).setFieldLabel(b->field, it.value()->text().trimmed());
    }

    applyMode();
    refreshControls();
    m_controls.value(l("insuredit"))->setFocus();
    m_data.UserKsgEdited = false;
}

Tnewmapfrm::~Tnewmapfrm() = default;

QLabel* Tnewmapfrm::caption(const QString& name, const QString& text)
{
    auto* label = new QLabel(text, m_header);
    label->setObjectName(name);
    return label;
}

void Tnewmapfrm::place(int row, int col, QLabel* label, QWidget* editor, int span)
{
    m_grid_layout->addWidget(label, row, col);
    m_grid_layout->addWidget(editor, row, col + 1, 1, span);
    m_captions.insert(editor, label);
    // a box with its page button: the caption belongs to the box
    if (QWidget* box = m_pageBoxes.value(editor))
        m_captions.insert(box, label);
}

// A box whose values are edited on a page gets a button that opens it, as
// F1, Down and Ctrl+A in the box do; the button is enabled with the box.
QWidget* Tnewmapfrm::withPageButton(QLineEdit* box, std::function<void()> open)
{
    auto* row = new QWidget(box->parentWidget());
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(1);
    box->setParent(row);
    auto* button = new QPushButton(QStringLiteral("..."), row);
    button->setObjectName(box->objectName() + QStringLiteral("Button"));
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedWidth(button->fontMetrics().horizontalAdvance(QStringLiteral("...")) + 12);
    h->addWidget(box, 1);
    h->addWidget(button);
    m_controls.insert(button->objectName(), button);
    connect(button, &QPushButton::clicked, this, [this, box, open = std::move(open)] {
        box->setFocus();
        open();
    });
    m_pageBoxes.insert(row, box);
    return row;
}

QCheckBox* Tnewmapfrm::addCheck(const QString& name, const QString& field, const QString& text)
{
    auto* box = new QCheckBox(text, m_header);
    box->setObjectName(name);
    m_controls.insert(name, box);
    box->installEventFilter(this);
    m_bindings.insert(box, Binding{field, false, nullptr, QString(), QString()});
    connect(box, &QCheckBox::toggled, this, [this, field](bool on) {
        storeValue(m_dm.sets.qPacient, field, on ? 1 : 0);
        refreshControls();
    });
    return box;
}

// A federal code of the out-of-region row: chosen from its list or typed.
QWidget* Tnewmapfrm::specialtyRow(const QString& field, Dataset& lookup, const QString& key, const QString& display)
{
    auto* row = new QWidget(this);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    QComboBox* box = addLookup(field, field, lookup, key, display, true);
    QLineEdit* code = addText(field + l("_code"), field, true, 9);
    code->setMaximumWidth(60);
    h->addWidget(box, 1);
    h->addWidget(code);
    connect(box, qOverload<int>(&QComboBox::activated), this, [this] { refreshControls(); });
    connect(code, &QLineEdit::editingFinished, this, [this] { refreshControls(); });
    return row;
}

void Tnewmapfrm::storeValue(Dataset& ds, const QString& field, const QVariant& value)
{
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

void Tnewmapfrm::commitTypedName(QComboBox* box)
{
    // a name typed into a name list, not chosen from it, goes to the case too
    if (!box || !box->isEditable() || !m_bindings.contains(box))
        return;
    const Binding b = m_bindings.value(box);
    Dataset& p = m_dm.sets.qPacient;
    const QString typed = box->currentText().trimmed();
    if (!p.isActive() || typed == p.value(b.field).toString().trimmed())
        return;
    storeValue(p, b.field, typed.isEmpty() ? QVariant() : QVariant(typed));
    try {
        if (box->objectName() == QLatin1String("firstncb"))
            m_data.firstNameChosen(readSetting(kv::CardOtchA, false));
        m_data.fillFromPreviousCase();
    } catch (const DataError& e) {
        m_dialogs.message(e.text(), MessageKind::Error);
    }
    refreshControls();
}

void Tnewmapfrm::showOutcomeBoxes()
{
    for (const char* name : {"effectcb", "resultcb"}) {
        QWidget* box = m_controls.value(l(name));
        box->show();
        if (QLabel* c = m_captions.value(box))
            c->show();
    }
}

QLineEdit* Tnewmapfrm::addText(const QString& name, const QString& field, bool pacino, int maxLength)
{
    auto* edit = new QLineEdit(pacino ? static_cast<QWidget*>(this) : m_header);
    edit->setObjectName(name);
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    m_controls.insert(name, edit);
    m_bindings.insert(edit, Binding{field, pacino, nullptr, QString(), QString()});
    edit->installEventFilter(this);
    connect(edit, &QLineEdit::editingFinished, this, [this, edit, field, pacino] {
        Dataset& ds = pacino ? m_dm.sets.qpacino : m_dm.sets.qPacient;
        if (!edit->isModified())
            return;
        edit->setModified(false);
        try {
            if (!ds.isEditing())
                ds.edit();
            ds.setText(field, edit->text());
        } catch (const SilentAbort&) {
        } catch (const DataError& e) {
            m_dialogs.message(e.text(), MessageKind::Error);
        }
    });
    if (name == QLatin1String("nibedit") || name == QLatin1String("birthweight")) {
        connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
            QString kept;
            for (QChar c : text)
                if (!nibCharRefused(c))
                    kept += c;
            if (kept != text)
                edit->setText(kept);
        });
    }
    if (name == QLatin1String("eKSG"))
        connect(edit, &QLineEdit::textEdited, this, [this] { m_data.UserKsgEdited = true; });
    return edit;
}

QComboBox* Tnewmapfrm::addLookup(const QString& name, const QString& field, Dataset& lookup, const QString& key,
                                 const QString& display, bool pacino)
{
    auto* box = new QComboBox(pacino ? static_cast<QWidget*>(this) : m_header);
    box->setObjectName(name);
    box->setMinimumContentsLength(12);
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_controls.insert(name, box);
    m_bindings.insert(box, Binding{field, pacino, &lookup, key, display});
    box->installEventFilter(this);
    // closing the drop-down list moves on like Enter
    box->view()->installEventFilter(this);
    box->view()->setProperty("cardBox", name);
    connect(box, qOverload<int>(&QComboBox::activated), this, [this, box, field, pacino](int index) {
        Dataset& ds = pacino ? m_dm.sets.qpacino : m_dm.sets.qPacient;
        try {
            if (!ds.isEditing())
                ds.edit();
            ds.setValue(field, box->itemData(index));
        } catch (const DataError& e) {
            m_dialogs.message(e.text(), MessageKind::Error);
        }
    });
    return box;
}

void Tnewmapfrm::fillLookup(QComboBox* box, Dataset& lookup, const QString& key, const QString& display)
{
    const QSignalBlocker block(box);
    box->clear();
    box->addItem(QString(), QVariant());
    if (!lookup.isActive() || !lookup.hasField(key))
        return;
    const int k = lookup.fieldIndex(key);
    const int d = lookup.hasField(display) ? lookup.fieldIndex(display) : k;
    for (int row = 0; row < lookup.recordCount(); ++row)
        box->addItem(lookup.valueAt(row, d).toString(), lookup.valueAt(row, k));
}

void Tnewmapfrm::reloadLookup(QComboBox* box)
{
    const auto it = m_bindings.constFind(box);
    if (!box || it == m_bindings.cend() || !it->lookup)
        return;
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

void Tnewmapfrm::refreshControls()
{
    Dataset& p = m_dm.sets.qPacient;
    Dataset& ino = m_dm.sets.qpacino;
    for (auto it = m_bindings.cbegin(); it != m_bindings.cend(); ++it) {
        const Binding& b = it.value();
        Dataset& ds = b.pacino ? ino : p;
        const bool has = ds.isActive() && (ds.isEditing() || !ds.isEmpty()) && ds.hasField(b.field);
        const QVariant v = has ? ds.value(b.field) : QVariant();
        if (auto* edit = qobject_cast<QLineEdit*>(it.key())) {
            if (!edit->hasFocus() || !edit->isModified())
                edit->setText(has ? ds.text(b.field) : QString());
        } else if (auto* box = qobject_cast<QComboBox*>(it.key())) {
            if (box->isEditable() && box->hasFocus())
                continue;  // the name being typed stays
            fillLookup(box, *b.lookup, b.key, b.display);
            const QSignalBlocker block(box);
            int index = v.isNull() ? 0 : box->findData(v);
            if (index < 0 && b.key == b.display) {
                box->addItem(v.toString(), v);
                index = box->count() - 1;
            }
            box->setCurrentIndex(index < 0 ? 0 : index);
        } else if (auto* check = qobject_cast<QCheckBox*>(it.key())) {
            const QSignalBlocker block(check);
            check->setChecked(v.toInt() == 1);
        }
    }
    if (!m_talon->hasFocus() || !m_talon->isModified()) {
        const QString talon = p.isActive() && (p.isEditing() || !p.isEmpty()) ? p.text(l("TAL_NUM")).trimmed() : QString();
        m_talon->setText(rewriteTalon(talon));
        m_talon->setModified(false);
    }
    {
        const QSignalBlocker block(m_shrm);
        const int index = m_shrm->findText(p.value(l("SHRM")).toString().trimmed());
        m_shrm->setCurrentIndex(index < 0 ? 0 : index);
        m_shrm->setEnabled(rehabilitationScaleEnabled(p.value(l("REAB"))));
    }
    m_address->setText(m_dm.sets.AddressText());
    m_documents->setText(m_dm.sets.PolisText());
    m_documents->setToolTip(m_documents->text());
    const int insur = p.value(l("INSUR_C")).toInt();
    m_controls.value(l("smoedit"))->setEnabled(!(m_data.InoMode && (insur == 3 || insur == 4 || insur == 5)));
    const QVariant socium = p.value(l("SOCIUM"));
    m_controls.value(l("kontingcb"))->setEnabled(socium.isNull() || socium.toInt() != -1);
    const bool newborn = p.value(l("KONTING")).toInt() == 10;
    m_controls.value(l("birthweight"))->setEnabled(newborn);
    if (QLabel* c = m_captions.value(m_controls.value(l("birthweight"))))
        c->setEnabled(newborn);
    applyMode();
}

void Tnewmapfrm::applyMode()
{
    const bool on = m_data.InoMode;
    for (const char* n : {"os_sl", "os_slButton", "WORKPL"})
        m_controls.value(l(n))->setEnabled(on);
    for (const char* n : {"ndogedit", "lpuhome"})
        if (QLabel* c = m_captions.value(m_controls.value(l(n))))
            c->setEnabled(!on);
    m_panel4->show();
}

void Tnewmapfrm::setReadOnly(bool readOnly) { m_ok->setEnabled(!readOnly); }

void Tnewmapfrm::setRefusal(bool on) { m_refusal->setChecked(on); }

void Tnewmapfrm::focusFor(CardFocus focus)
{
    const char* name = nullptr;
    switch (focus) {
    case CardFocus::Rezobr: name = "rezobr"; break;
    case CardFocus::Ishod: name = "ishod"; break;
    case CardFocus::OtkazCb: name = "otkazcb"; break;
    case CardFocus::RefusalBox: name = "CB_otkaz"; break;
    case CardFocus::MovementGrid: m_grid->setFocus(); return;
    case CardFocus::None: return;
    }
    if (QWidget* w = m_controls.value(l(name)))
        w->setFocus();
}

void Tnewmapfrm::okbtnClick()
{
    if (!m_ok->isEnabled())
        return;
    // pending typing of the focused box first
    if (auto* edit = qobject_cast<QLineEdit*>(focusWidget()))
        emit edit->editingFinished();
    m_data.secondKsgBox = m_secondKsg->text();
    const SaveOutcome out = m_data.save();
    if (out.saved) {
        m_saved = true;
        m_closing = true;
        accept();
        return;
    }
    refreshControls();
    if (out.stop)
        focusFor(out.stop->focus);
}

void Tnewmapfrm::cancelbtnClick()
{
    m_closing = true;
    m_data.cancel();
    QDialog::reject();
}

void Tnewmapfrm::reject() { cancelbtnClick(); }

void Tnewmapfrm::closeEvent(QCloseEvent* event)
{
    try {
        settingsIni().write(kv::CardFormH, height());
        settingsIni().write(kv::CardFormW, width());
    } catch (const std::exception&) {
    }
    QDialog::closeEvent(event);
}

bool Tnewmapfrm::eventFilter(QObject* watched, QEvent* event)
{
    auto* w = qobject_cast<QWidget*>(watched);
    if (watched == m_panel3 && event->type() == QEvent::MouseButtonDblClick) {
        showOutcomeBoxes();
        return true;
    }
    if (event->type() == QEvent::Hide && watched->property("cardBox").isValid()) {
        const QString target = listClosedTarget(watched->property("cardBox").toString());
        if (!target.isEmpty())
            QTimer::singleShot(0, this, [this, target] { moveFocusTo(target); });
    } else if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        if (event->type() == QEvent::FocusOut && !m_closing)
            commitTypedName(qobject_cast<QComboBox*>(w));
        // the representative statuses may have been edited in the reference book
        if (event->type() == QEvent::FocusIn && w && w->objectName() == QLatin1String("statuspcb"))
            reloadLookup(qobject_cast<QComboBox*>(w));
        // the representative's status and name and the special case keep their captions
        static const QStringList plain = {l("statuspcb"), l("DBEdit2"), l("os_sl")};
        QLabel* c = m_captions.value(w);
        if (c && w && !plain.contains(w->objectName()))
            c->setStyleSheet(event->type() == QEvent::FocusIn ? l("color: red") : QString());
    } else if (event->type() == QEvent::KeyPress && w) {
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_F8: okbtnClick(); return true;
        case Qt::Key_F6: m_grid->setFocus(); return true;
        case Qt::Key_Delete:
            if (w != m_grid && m_dm.sets.qPacient.isEditing())
                m_dm.sets.qPacient.setValue(l("OTKAZ"), QVariant());
            return false;
        default: break;
        }
        if (w != m_grid && navigationKey(w, key))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

bool Tnewmapfrm::navigationKey(QWidget* w, QKeyEvent* key)
{
    const QString name = w->objectName();
    const int k = key->key();
    auto is = [&name](const char* n) { return name == QLatin1String(n); };

    if (k == Qt::Key_Return || k == Qt::Key_Enter) {
        commitTypedName(qobject_cast<QComboBox*>(w));
        const std::optional<QString> target = enterTarget(name);
        if (!target) {
            focusNextChild();
            return true;
        }
        if (!target->isEmpty() && moveFocusTo(*target) && (is("nibedit") || is("birthweight")))
            if (auto* edit = qobject_cast<QLineEdit*>(m_controls.value(*target)))
                edit->end(false);
        return true;
    }
    if ((is("lpuhome") || is("lpudirect")) && k == Qt::Key_F1) {
        pickOrganisation(name);
        return true;
    }
    const bool ctrlA = k == Qt::Key_A && key->modifiers().testFlag(Qt::ControlModifier);
    if (is("addressedit") && (k == Qt::Key_F1 || k == Qt::Key_Down || ctrlA)) {
        openAddressPage();
        return true;
    }
    if (is("doctypeedit") && (k == Qt::Key_F1 || k == Qt::Key_Down || ctrlA)) {
        openDocumentsPage();
        return true;
    }
    if (is("os_sl") && (k == Qt::Key_F1 || k == Qt::Key_Down)) {
        openSpecialCasePage();
        return true;
    }
    if (key->text() == QLatin1String("&")) {
        if (is("ndogedit")) {
            moveFocusTo(l("smoedit"));
            return true;
        }
        if (is("pr_m")) {
            moveFocusTo(m_data.InoMode ? l("doctypeedit") : l("ndogedit"));
            return true;
        }
    }
    struct Jump {
        const char* from;
        int key;
        const char* to;
    };
    static const Jump jumps[] = {
        {"lastncb", Qt::Key_PageUp, "firstncb"},    {"bdateedit", Qt::Key_PageUp, "lastncb"},
        {"DBDateEdit1", Qt::Key_PageUp, "travmacb"}, {"DBEdit2", Qt::Key_Down, "os_sl"},
        {"DBEdit2", Qt::Key_Up, "statuspcb"},        {"os_sl", Qt::Key_Up, "DBEdit2"},
    };
    for (const Jump& j : jumps)
        if (is(j.from) && k == j.key) {
            moveFocusTo(l(j.to));
            return true;
        }
    return false;
}

std::optional<QString> Tnewmapfrm::enterTarget(const QString& name) const
{
    const bool ino = m_data.InoMode;
    const Dataset& p = m_dm.sets.qPacient;
    auto field = [&p](const char* f) {
        return p.isActive() && p.hasField(l(f)) ? p.value(l(f)) : QVariant();
    };
    if (name == QLatin1String("doctypeedit"))
        return ino ? l("pr_m") : l("smoedit");
    if (name == QLatin1String("pr_m"))
        return ino ? l("lpudirect") : l("lpuhome");
    if (name == QLatin1String("effectcb"))
        return ino ? l("directedcb") : l("resultcb");
    if (name == QLatin1String("directedcb")) {
        const QVariant effect = field("EFFECT");
        return !effect.isNull() && effect.toInt() == 6 ? l("otkazcb") : l("DBDateEdit1");
    }
    if (name == QLatin1String("travmacb")) {
        const int insur = field("INSUR_C").toInt();
        return insur == 3 || insur == 4 || insur == 5 ? l("WORKPL") : l("pmgrid");
    }
    static const QHash<QString, QString> fixed = {
        {l("paytypecb"), l("anonymcb")},      {l("anonymcb"), l("insuredit")},
        {l("insuredit"), l("nibedit")},       {l("nibedit"), l("surnameedit")},
        {l("birthweight"), l("surnameedit")}, {l("surnameedit"), l("firstncb")},
        {l("firstncb"), l("lastncb")},        {l("lastncb"), l("bdateedit")},
        {l("bdateedit"), l("RxDBLookupCombo2")}, {l("RxDBLookupCombo2"), l("addressedit")},
        {l("addressedit"), l("sociumcb")},    {l("sociumcb"), l("kontingcb")},
        {l("kontingcb"), l("doctypeedit")},   {l("smoedit"), l("ndogedit")},
        {l("ndogedit"), l("pr_m")},           {l("lpuhome"), l("lpudirect")},
        {l("lpudirect"), l("deliverycb")},    {l("deliverycb"), l("diseasehcb")},
        {l("diseasehcb"), l("form_pom")},     {l("form_pom"), l("hospitcb")},
        {l("hospitcb"), l("rezobr")},         {l("rezobr"), QString()},
        {l("ishod"), QString()},              {l("resultcb"), l("directedcb")},
        {l("otkazcb"), l("DBDateEdit1")},     {l("KSGLook"), l("DBDateEdit1")},
        {l("DBDateEdit1"), l("travmacb")},    {l("statuspcb"), l("DBEdit2")},
        {l("DBEdit2"), l("os_sl")},           {l("os_sl"), l("pmgrid")},
    };
    const auto it = fixed.constFind(name);
    if (it == fixed.cend())
        return std::nullopt;
    return it.value();
}

QString Tnewmapfrm::listClosedTarget(const QString& name) const
{
    if (name == QLatin1String("rezobr"))
        return l("ishod");
    if (name == QLatin1String("ishod"))
        return l("directedcb");
    if (name == QLatin1String("otkazcb") || name == QLatin1String("KSGLook"))
        return QString();
    static const QStringList withList = {
        l("paytypecb"), l("anonymcb"), l("insuredit"), l("firstncb"),  l("lastncb"),
        l("RxDBLookupCombo2"), l("sociumcb"), l("kontingcb"), l("smoedit"), l("deliverycb"),
        l("diseasehcb"), l("form_pom"), l("hospitcb"), l("effectcb"), l("resultcb"),
        l("directedcb"), l("travmacb"),
    };
    if (!withList.contains(name))
        return QString();
    return enterTarget(name).value_or(QString());
}

bool Tnewmapfrm::moveFocusTo(const QString& name)
{
    QWidget* target = name == QLatin1String("pmgrid") ? m_grid : m_controls.value(name);
    // a hidden or disabled target is skipped: the focus stays
    if (!target || !target->isVisibleTo(this) || !target->isEnabled())
        return false;
    target->setFocus(Qt::TabFocusReason);
    return true;
}

void Tnewmapfrm::pickOrganisation(const QString& boxName)
{
    auto* edit = qobject_cast<QLineEdit*>(m_controls.value(boxName));
    if (!edit)
        return;
    const bool home = boxName == QLatin1String("lpuhome");
    SwitchKeyboardLayout(l("Ru"));
    QString code;
    {
        ActionCodeScope keep(home ? kPickLpuAll : kPickF003);
        state().PickedCode.clear();
        m_openPicker(this);
        code = state().PickedCode.trimmed();
    }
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
    edit->setModified(false);
    refreshControls();
}

void Tnewmapfrm::openAddressPage()
{
    const int insur = m_dm.sets.qPacient.value(l("INSUR_C")).toInt();
    const int mode = insur == 3 || insur == 4 ? kPageAddressCoded : kPageAddress;
    SwitchKeyboardLayout(l("Ru"));
    {
        ActionCodeScope keep(mode);
        m_openCasePage(mode, this);
    }
    refreshControls();
}

void Tnewmapfrm::openDocumentsPage()
{
    const bool ino = m_data.InoMode;
    if (ino) {
        try {
            m_dm.sets.area.close();
            m_dm.sets.area.open();
        } catch (const DataError& e) {
            m_dialogs.message(e.text(), MessageKind::Error);
        }
    }
    const int mode = ino ? kPageDocumentsIno : kPageDocuments;
    {
        ActionCodeScope keep(mode);
        m_openCasePage(mode, this);
    }
    refreshControls();
    moveFocusTo(ino ? l("pr_m") : l("ndogedit"));
}

void Tnewmapfrm::openSpecialCasePage()
{
    // what is typed in an out-of-region box goes to the row first
    if (auto* edit = qobject_cast<QLineEdit*>(focusWidget())) {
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
    {
        ActionCodeScope keep(kPageSpecialCase);
        m_openCasePage(kPageSpecialCase, this);
    }
    refreshControls();
}

void Tnewmapfrm::addName(const QString& boxName)
{
    const bool first = boxName == QLatin1String("firstncb");
    if (!first && boxName != QLatin1String("lastncb"))
        return;
    const int mode = first ? 1005 : 1006;
    QString name;
    {
        ActionCodeScope keep(mode);
        state().PickedName.clear();
        m_openCasePage(mode, this);
        name = state().PickedName.trimmed();
    }
    if (name.isEmpty())
        return;
    Dataset& p = m_dm.sets.qPacient;
    try {
        if (!p.isEditing())
            p.edit();
        p.setValue(first ? l("FIRST_NAME") : l("LAST_NAME"), name);
    } catch (const DataError& e) {
        m_dialogs.message(e.text(), MessageKind::Error);
    }
    refreshControls();
}

void Tnewmapfrm::deleteName(const QString& boxName)
{
    const bool first = boxName == QLatin1String("firstncb");
    if (!first && boxName != QLatin1String("lastncb"))
        return;
    auto* box = qobject_cast<QComboBox*>(m_controls.value(boxName));
    const QString name = box ? box->currentText().trimmed() : QString();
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
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    fillRepresentativeName();
}

void Tnewmapfrm::fillRepresentativeName()
{
    Dataset& ino = m_dm.sets.qpacino;
    if (!ino.isActive() || (!ino.isEditing() && ino.isEmpty()) || !ino.hasField(l("FIO")))
        return;
    const QString fio = ino.text(l("FIO"));
    if (fio.trimmed().isEmpty())
        return;
    const RepresentativeName parts = splitRepresentative(fio);
    const std::pair<const char*, QString> fill[] = {{"FAM_P", parts.fam}, {"IM_P", parts.im}, {"OT_P", parts.ot}};
    try {
        for (const auto& [field, value] : fill) {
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
    state().CaseIsNew = options.isNew;
    state().PersonLookupDone = !options.isNew;
    Tnewmapfrm card(dm, dialogs, parent);
    card.setRefusal(options.refusalTicked);
    card.setReadOnly(options.readOnly);
    card.exec();
    return card.saved();
}

}  // namespace taven
