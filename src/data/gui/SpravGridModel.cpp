/*
 * A dataset model whose horizontal titles come first from a caller-supplied function, falling back
 * to the field captions.
 */
#include "data/gui/SpravGridModel.h"

namespace taven {

SpravGridModel::SpravGridModel(Dataset* dataset, TitleSource titles, QObject* parent)
    : DatasetModel(dataset, parent), m_titles(std::move(titles))
{
}

QVariant SpravGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::DisplayRole && orientation == Qt::Horizontal && m_titles) {
        const QString title = m_titles(section);
        // Only a null text falls back: an empty but non-null text gives a blank title.
        if (!title.isNull())
            return title;
    }
    return DatasetModel::headerData(section, orientation, role);
}

}  // namespace taven
