// A planted upward include: the layering check must refuse this tree.
#include "trade/ETradeComm.h"
