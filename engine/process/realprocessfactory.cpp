#include "engine/process/realprocessfactory.h"

#include "engine/process/streamingprocess.h"

namespace kestrival {

std::unique_ptr<SessionProcess> RealProcessFactory::create(const QString &executable, const QStringList &arguments,
                                                           const std::optional<QString> &cwd, LineCallback onOutput)
{
    return std::make_unique<StreamingProcess>(executable, arguments, cwd, std::move(onOutput), m_context);
}

} // namespace kestrival
