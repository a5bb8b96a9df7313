// Anchor source of the kesptools shared library; its code lives in scanplugin/.
