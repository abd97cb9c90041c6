/*
 * Instantiates the template that the header declares extern for these types.
 */
#include "region/RasterMapBlock.h"

namespace HxRegion
{

template class HxRasterMapBlock<unsigned char>;
template class HxRasterMapBlock<short>;
template class HxRasterMapBlock<float>;

} // namespace HxRegion
