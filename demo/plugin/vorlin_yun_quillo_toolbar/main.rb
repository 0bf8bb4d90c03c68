# The demo toolbar: one button that greets the user.
module VorlinQuillo
  unless file_loaded?(__FILE__)
    command = UI::Command.new('VorlinQuillo') { UI.messagebox('VorlinQuillo 工具栏已加载') }
    command.tooltip = 'VorlinQuillo'
    toolbar = UI::Toolbar.new('VorlinQuillo')
    toolbar.add_item(command)
    toolbar.show
    file_loaded(__FILE__)
  end
end
