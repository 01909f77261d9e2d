#pragma once

namespace corvantis {

class ValueTransformerRegistry;

// Registers the transformers that answer a colour or an icon ("BoolToColorTransformer",
// "FileIconTransformer"). The model's own are registered by `registerValueTransformers`.
void registerInterfaceValueTransformers(ValueTransformerRegistry& registry);

} // namespace corvantis
