<tr><td>@@NAME|html@@</td><td>@@CODE|html@@</td><td>@@?EMAIL@@<a href="mailto:@@EMAIL|url@@">@@EMAIL|html@@</a>@@/EMAIL@@</td></tr>
