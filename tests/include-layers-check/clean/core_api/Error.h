// Not compiled: a tree the layer table (tools/layers.txt) accepts, over which each folder of
// planted/ lays one forbidden include.
#pragma once
