# VorlinQuillo toolbar (demo build): SketchUp loads this file from its Plugins folder.
require 'sketchup.rb'
require 'extensions.rb'

module VorlinQuillo
  EXTENSION = SketchupExtension.new('VorlinQuillo Toolbar', 'vorlin_yun_quillo_toolbar/main')
  EXTENSION.version = '1.0.0'
  EXTENSION.description = 'VorlinQuillo 工具栏（演示版）'
  Sketchup.register_extension(EXTENSION, true)
end
