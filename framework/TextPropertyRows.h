// The properties node files set on text labels (Text) and menu items
// (kxMenuItem), booked with their type names.
#pragma once

class kxObjectFactory;

void bookTextProperties(kxObjectFactory& factory);
