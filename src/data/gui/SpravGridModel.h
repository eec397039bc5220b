#pragma once
// The list of the reference-book form in its grid: a dataset model whose
// column titles come from the form's mode (or from the caller of a plain
// list) instead of the fields' own captions.

#include "data/gui/DatasetModel.h"

#include <functional>

namespace taven {

class SpravGridModel : public DatasetModel {
    Q_OBJECT
public:
    using TitleSource = std::function<QString(int column)>;  // null text: the field's own caption

    SpravGridModel(Dataset* dataset, TitleSource titles, QObject* parent = nullptr);

    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    TitleSource m_titles;
};

}  // namespace taven
